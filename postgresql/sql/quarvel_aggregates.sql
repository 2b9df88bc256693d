-- The aggregates: cases, NULLs, empty groups, the edges, and differential
-- checks against a pure-SQL model (range_agg over int8range).
CREATE EXTENSION IF NOT EXISTS quarvel;
SELECT setseed(0.125);

CREATE TABLE blocks (grp int, block inet);
INSERT INTO blocks VALUES
  (1, '10.0.0.0/24'), (1, '10.0.1.0/24'), (1, '192.168.0.1'), (1, NULL),
  (2, '10.1.2.3/24'), (2, '10.1.3.0/24'), (2, '10.1.3.7'),
  (3, NULL), (3, NULL),
  (4, '0.0.0.0/0'), (4, '10.0.0.0/8'), (4, '255.255.255.255'),
  (5, '255.255.255.254/32'), (5, '255.255.255.255/32'),
  (6, '10.0.0.1'), (6, '10.0.0.6'),
  (7, '0.0.0.0'), (7, '255.255.255.255');
SELECT grp, cidr_collapse_agg(block), cidr_summary_agg(block), address_count_agg(block)
FROM blocks GROUP BY grp ORDER BY grp;
-- An empty group, and no group at all.
SELECT cidr_collapse_agg(block), cidr_summary_agg(block), address_count_agg(block)
FROM blocks WHERE false;
SELECT cidr_collapse_agg(block) IS NULL AS collapse_null, cidr_summary_agg(block) IS NULL AS summary_null,
       address_count_agg(block) IS NULL AS count_null
FROM blocks WHERE grp = 3;
-- cidr values are inet values too; the order of the inputs does not matter.
SELECT cidr_collapse_agg(c ORDER BY c DESC) FROM (VALUES ('10.0.2.0/23'::cidr), ('10.0.0.0/23')) t(c);
-- IPv6, and both families: IPv4 first; the summary route of one family only.
INSERT INTO blocks VALUES
  (10, '2001:db8::/33'), (10, '2001:db8:8000::/33'), (10, '2001:db8::1'), (10, NULL),
  (11, '::/0'), (11, '::1'), (11, 'ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff'),
  (12, '::'), (12, 'ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff'),
  (13, '2001:db8::1:2:3/64'), (13, '2001:db8:0:1::/64'), (13, '::ffff:10.0.0.1'),
  (14, '10.0.0.0/8'), (14, '2001:db8::/32'), (14, '0.0.0.0/0'), (14, '::/0'),
  (15, '2001:db8::1'), (15, '2001:db8::6');
SELECT grp, cidr_collapse_agg(block), address_count_agg(block)
FROM blocks WHERE grp >= 10 GROUP BY grp ORDER BY grp;
SELECT grp, cidr_summary_agg(block) FROM blocks WHERE grp BETWEEN 10 AND 13 OR grp = 15
GROUP BY grp ORDER BY grp;
SELECT cidr_summary_agg(block) FROM blocks WHERE grp = 14;
SELECT cidr_summary_agg(block) FROM (VALUES ('10.0.0.1'::inet), ('::1')) AS t(block);

-- Random blocks /16 to /32 and random addresses in a few groups, against
-- the union as range_agg computes it over int8range.
CREATE TABLE random_blocks AS
  SELECT (random() * 7)::int AS grp,
         network(set_masklen('0.0.0.0'::inet + (random() * 4294967295)::bigint,
                             16 + (random() * 16)::int))::inet AS block
  FROM generate_series(1, 20000);
INSERT INTO random_blocks
  SELECT 8, '10.0.0.0'::inet + (random() * 5000)::int FROM generate_series(1, 3000);
-- IPv6 blocks /96 to /128 inside 2001:db8::/64, where inet - inet fits a bigint.
INSERT INTO random_blocks
  SELECT 9 + (random() * 2)::int,
         network(set_masklen('2001:db8::'::inet + (random() * 9e18)::bigint,
                             96 + (random() * 32)::int))::inet
  FROM generate_series(1, 10000);
CREATE FUNCTION pg_temp.block_range(c inet) RETURNS int8range LANGUAGE sql IMMUTABLE AS $$
  SELECT int8range(host(network(c))::inet - CASE family(c) WHEN 4 THEN '0.0.0.0'::inet ELSE '2001:db8::' END,
                   host(broadcast(c))::inet - CASE family(c) WHEN 4 THEN '0.0.0.0'::inet ELSE '2001:db8::' END,
                   '[]') $$;
WITH got AS (
  SELECT grp, cidr_collapse_agg(block) AS blocks, cidr_summary_agg(block) AS summary,
         address_count_agg(block) AS count
  FROM random_blocks GROUP BY grp
), model AS (
  SELECT grp, range_agg(pg_temp.block_range(block)) AS union_,
         inet_merge(min(network(block)), max(broadcast(block))) AS summary
  FROM random_blocks GROUP BY grp
), got_ranges AS (
  SELECT grp, range_agg(pg_temp.block_range(b)) AS union_,
         bool_and(masklen(b) = 0 OR NOT (SELECT model.union_ @> pg_temp.block_range(
             set_masklen(b, masklen(b) - 1)) FROM model WHERE model.grp = got.grp)) AS fewest,
         count(*) = count(DISTINCT b) AS distinct_blocks,
         array_agg(b ORDER BY ord) = array_agg(b ORDER BY b) AS ascending
  FROM got, unnest(blocks) WITH ORDINALITY AS u(b, ord) GROUP BY grp
)
SELECT count(*) AS groups,
       bool_and(got_ranges.union_ = model.union_) AS same_union,
       bool_and(fewest AND distinct_blocks AND ascending) AS fewest_ascending,
       bool_and(got.summary = model.summary) AS same_summary,
       bool_and(got.count = (SELECT sum(upper(r) - lower(r)) FROM unnest(model.union_) AS r))
         AS same_count
FROM got JOIN model USING (grp) JOIN got_ranges USING (grp);

-- Many small groups (a hash aggregate that spills to disk at this
-- work_mem): every group has two addresses 100000 apart.
SET work_mem = '1MB';
SET enable_sort = off;
EXPLAIN (COSTS OFF) SELECT cidr_collapse_agg('10.0.0.0'::inet + i)
  FROM generate_series(0, 199999) AS i GROUP BY i % 100000;
SELECT count(*) AS groups, sum(cardinality(blocks)) AS blocks,
       bool_and(blocks[1] = '10.0.0.0'::cidr + g AND blocks[2] = '10.0.0.0'::cidr + g + 100000)
         AS right_blocks
FROM (SELECT i % 100000 AS g, cidr_collapse_agg('10.0.0.0'::inet + i) AS blocks
      FROM generate_series(0, 199999) AS i GROUP BY i % 100000) AS t;
RESET enable_sort;
RESET work_mem;
