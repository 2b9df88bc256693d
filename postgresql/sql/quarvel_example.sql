-- The example session of docs/postgresql.md (check.sh holds the two equal).
CREATE EXTENSION IF NOT EXISTS quarvel;
CREATE TABLE blocklist (feed text, block cidr);
INSERT INTO blocklist VALUES
  ('feed-a', '192.0.2.0/25'), ('feed-a', '192.0.2.128/25'),
  ('feed-b', '198.51.100.7'), ('feed-b', '198.51.100.6/31'), ('feed-b', NULL),
  ('feed-c', '10.0.0.0/8'), ('feed-c', '2001:db8::/33'), ('feed-c', '2001:db8:8000::/33');
SELECT cidr_collapse_agg(block) FROM blocklist;
SELECT feed, cidr_collapse_agg(block), address_count_agg(block)
FROM blocklist GROUP BY feed ORDER BY feed;
SELECT family(block), cidr_summary_agg(block) FROM blocklist WHERE block IS NOT NULL
GROUP BY 1 ORDER BY 1;
SELECT cidr_summary_agg(block) FROM blocklist;
SELECT cidr_split('192.0.2.0/24', 26);
SELECT inet_range_to_cidrs('192.0.2.10', '192.0.2.20');
SELECT inet_range_to_cidrs('2001:db8::1', '2001:db8::6');
SELECT cidr_array_except('{10.0.0.0/8}', '{10.1.0.0/16, 10.128.0.0/9}');
SELECT a, inet_address_space(a), inet_is_global(a)
FROM (VALUES ('10.1.2.3'::inet), ('192.0.2.1'), ('192.0.0.9'), ('8.8.8.8')) AS t(a);
SELECT cidr_split('10.0.0.0/24', 16);
SELECT cidr_agg_state('{192.0.2.0/24}');
