-- The set-returning and scalar helpers: cases, errors, and differential
-- checks against PostgreSQL's own inet arithmetic.
CREATE EXTENSION quarvel;
SELECT setseed(0.5);

-- cidr_split: the blocks of a length inside a block.
SELECT cidr_split('10.0.0.0/24', 26);
SELECT cidr_split('10.0.0.0/24', 24);
SELECT cidr_split('255.255.255.255/32', 32);
SELECT count(*), min(b), max(b) FROM cidr_split('0.0.0.0/0', 16) AS b;
SELECT count(*) FROM cidr_split(NULL, 24);
SELECT count(*) FROM cidr_split('10.0.0.0/8', NULL);
SELECT cidr_split('10.0.0.0/24', 23);
SELECT cidr_split('10.0.0.0/24', 33);
SELECT cidr_split('10.0.0.0/24', -1);
SELECT count(*), min(b), max(b) FROM cidr_split('2001:db8::/32', 48) AS b;
SELECT cidr_split('2001:db8::/126', 128);
SELECT cidr_split('::/0', 1);
SELECT cidr_split('ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff/128', 128);
SELECT cidr_split('2001:db8::/32', 129);
SELECT cidr_split('2001:db8::/32', 31);
SELECT cidr_split('::/0', 64);
-- Every split of random blocks equals stepping the network by the block size.
WITH cases AS (
  SELECT network(set_masklen('0.0.0.0'::inet + (random() * 4294967295)::bigint, len)) AS block,
         len + (random() * 8)::int AS sub
  FROM (SELECT (random() * 32)::int AS len FROM generate_series(1, 300)) AS lens
), split AS (
  SELECT block, sub, array_agg(s ORDER BY s) AS got FROM cases, cidr_split(block, least(sub, 32)) AS s
  GROUP BY block, sub
), model AS (
  SELECT block, sub, array_agg(set_masklen(block + i * (2::numeric ^ (32 - least(sub, 32)))::bigint,
                                           least(sub, 32))::cidr ORDER BY i) AS want
  FROM cases, generate_series(0::bigint, (2::numeric ^ (least(sub, 32) - masklen(block)))::bigint - 1) AS i
  GROUP BY block, sub
)
SELECT count(*) AS cases, bool_and(got = want) AS all_equal FROM split JOIN model USING (block, sub);
-- The same for IPv6 blocks /96 to /128 (PostgreSQL's inet + bigint steps them).
WITH cases AS (
  SELECT network(set_masklen('2001:db8::'::inet + (random() * 9e18)::bigint, len)) AS block,
         len + (random() * 8)::int AS sub
  FROM (SELECT 96 + (random() * 32)::int AS len FROM generate_series(1, 300)) AS lens
), split AS (
  SELECT block, sub, array_agg(s ORDER BY s) AS got FROM cases, cidr_split(block, least(sub, 128)) AS s
  GROUP BY block, sub
), model AS (
  SELECT block, sub, array_agg(set_masklen(block + i * (2::numeric ^ (128 - least(sub, 128)))::bigint,
                                           least(sub, 128))::cidr ORDER BY i) AS want
  FROM cases, generate_series(0::bigint, (2::numeric ^ (least(sub, 128) - masklen(block)))::bigint - 1) AS i
  GROUP BY block, sub
)
SELECT count(*) AS cases, bool_and(got = want) AS all_equal FROM split JOIN model USING (block, sub);

-- inet_range_to_cidrs: the fewest blocks of a range of addresses.
SELECT inet_range_to_cidrs('10.0.0.1', '10.0.0.6');
SELECT inet_range_to_cidrs('0.0.0.0', '255.255.255.255');
SELECT inet_range_to_cidrs('192.0.2.7', '192.0.2.7');
SELECT inet_range_to_cidrs('10.1.2.3/8', '10.1.2.4/16');
SELECT inet_range_to_cidrs('0.0.0.1', '255.255.255.254');
SELECT count(*) FROM inet_range_to_cidrs(NULL, '10.0.0.1');
SELECT inet_range_to_cidrs('10.0.0.9', '10.0.0.1');
SELECT inet_range_to_cidrs('10.0.0.1', '::1');
SELECT inet_range_to_cidrs('::1', '::2');
SELECT inet_range_to_cidrs('::', 'ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff');
SELECT inet_range_to_cidrs('2001:db8::1', '2001:db8::6');
SELECT count(*), min(c), max(c) FROM inet_range_to_cidrs('::1', 'ffff:ffff:ffff:ffff:ffff:ffff:ffff:fffe') AS c;
SELECT inet_range_to_cidrs('2001:db8::9', '2001:db8::1');
-- For random ranges the blocks are disjoint, ascending, adjacent, cover the
-- range exactly, and none could be doubled (its parent is not in the range):
-- the fewest blocks.
WITH ranges AS (
  SELECT least(a, b) AS first, greatest(a, b) AS last
  FROM (SELECT '0.0.0.0'::inet + (random() * 4294967295)::bigint AS a,
               '0.0.0.0'::inet + (random() * 4294967295)::bigint AS b
        FROM generate_series(1, 200)
        UNION ALL
        SELECT a, a + (random() * 1000)::bigint
        FROM (SELECT '0.0.0.0'::inet + (random() * 4294960000)::bigint AS a
              FROM generate_series(1, 200)) AS near
        UNION ALL
        SELECT '2001:db8::'::inet + (random() * 9e18)::bigint, '2001:db8::'::inet + (random() * 9e18)::bigint
        FROM generate_series(1, 200)) AS pairs
), blocks AS (
  SELECT first, last, c, lag(c) OVER (PARTITION BY first, last ORDER BY c) AS before,
         row_number() OVER (PARTITION BY first, last ORDER BY c) AS n,
         count(*) OVER (PARTITION BY first, last) AS total
  FROM ranges, inet_range_to_cidrs(first, last) AS c
)
SELECT count(DISTINCT (first, last)) AS ranges,
       bool_and(CASE WHEN n = 1 THEN host(c)::inet = first
                     ELSE host(c)::inet = host(broadcast(before))::inet + 1 END) AS adjacent,
       bool_and(n < total OR host(broadcast(c))::inet = last) AS ends_at_last,
       bool_and(masklen(c) = 0 OR NOT (host(network(set_masklen(c, masklen(c) - 1)))::inet >= first
                AND host(broadcast(set_masklen(c, masklen(c) - 1)))::inet <= last)) AS fewest
FROM blocks;

-- cidr_array_except: the addresses of one list not in another.
SELECT cidr_array_except('{10.0.0.0/24}', '{10.0.0.0/26}');
SELECT cidr_array_except('{10.0.0.0/24, NULL, 10.0.1.0/24}', '{NULL, 10.0.0.128/25}');
SELECT cidr_array_except('{0.0.0.0/0}', '{10.0.0.0/8}');
SELECT cidr_array_except('{10.0.0.0/8}', '{0.0.0.0/0}');
SELECT cidr_array_except('{}', '{10.0.0.0/8}');
SELECT cidr_array_except('{10.0.0.0/31, 10.0.0.2/31}', '{}');
SELECT cidr_array_except(NULL, '{10.0.0.0/8}');
SELECT cidr_array_except('{2001:db8::/32}', '{}');
SELECT cidr_array_except('{2001:db8::/32, 10.0.0.0/8}', '{2001:db8::/33, 10.0.0.0/9, ::/0}');
SELECT cardinality(e), e[1], e[2], e[128] FROM cidr_array_except('{::/0}', '{::1/128}') AS e;
SELECT cidr_array_except('{::/0, 0.0.0.0/0}', '{::/0, 0.0.0.0/0}');
-- Against enumerating the addresses of random small lists inside 10.0.0.0/22.
WITH lists AS (
  SELECT k, (SELECT array_agg(network(set_masklen('10.0.0.0'::inet + (random() * 1023)::int,
                                                   22 + (random() * 10)::int)))
             FROM generate_series(1, 1 + (random() * 6)::int + k * 0)) AS a,
            (SELECT array_agg(network(set_masklen('10.0.0.0'::inet + (random() * 1023)::int,
                                                   22 + (random() * 10)::int)))
             FROM generate_series(1, (random() * 6)::int + k * 0)) AS b
  FROM generate_series(1, 100) AS k
), got AS (
  SELECT k, coalesce(array_agg(address ORDER BY address), '{}') AS addresses
  FROM lists LEFT JOIN LATERAL (
    SELECT '10.0.0.0'::inet + i AS address FROM generate_series(0, 1023) AS i
    WHERE '10.0.0.0'::inet + i <<= ANY (cidr_array_except(a, coalesce(b, '{}')))) AS g ON true
  GROUP BY k
), want AS (
  SELECT k, coalesce(array_agg(address ORDER BY address), '{}') AS addresses
  FROM lists LEFT JOIN LATERAL (
    SELECT '10.0.0.0'::inet + i AS address FROM generate_series(0, 1023) AS i
    WHERE '10.0.0.0'::inet + i <<= ANY (a)
      AND NOT coalesce('10.0.0.0'::inet + i <<= ANY (b), false)) AS w ON true
  GROUP BY k
)
SELECT count(*) AS lists, bool_and(got.addresses = want.addresses) AS all_equal
FROM got JOIN want USING (k);

-- The registry: the address space's name and whether it is globally reachable.
SELECT a, inet_address_space(a), inet_is_global(a)
FROM (VALUES ('0.0.0.0'::inet), ('10.1.2.3'), ('100.64.1.1'), ('127.0.0.1'), ('169.254.1.1'),
             ('172.31.255.255'), ('192.0.0.9'), ('192.0.0.170'), ('192.0.2.1'), ('192.88.99.1'),
             ('192.168.0.1'), ('198.18.0.1'), ('198.51.100.1'), ('203.0.113.1'),
             ('224.0.0.1'), ('240.0.0.1'), ('255.255.255.255'), ('8.8.8.8'),
             ('10.0.0.0/8')) AS t(a);
SELECT inet_address_space(NULL), inet_is_global(NULL);
SELECT a, inet_address_space(a), inet_is_global(a)
FROM (VALUES ('::'::inet), ('::1'), ('::ffff:192.0.2.1'), ('64:ff9b::1'), ('100::1'), ('2001::1'),
             ('2001:db8::1'), ('2002::1'), ('fd00::1'), ('fe80::1'), ('ff02::1'),
             ('2606:4700::1'), ('2001:db8::/32')) AS t(a);
