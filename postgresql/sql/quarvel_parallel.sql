-- Parallel plans: Partial Aggregate under Gather, and the same results
-- with and without workers.
CREATE EXTENSION IF NOT EXISTS quarvel;
SELECT setseed(0.375);
CREATE TABLE million AS
  SELECT (random() * 3)::int AS grp,
         network(set_masklen('0.0.0.0'::inet + (random() * 4294967295)::bigint,
                             16 + (random() * 16)::int))::inet AS block
  FROM generate_series(1, 1000000);
INSERT INTO million SELECT 1, NULL FROM generate_series(1, 1000);
INSERT INTO million
  SELECT (random() * 3)::int, network(set_masklen('2001:db8::'::inet + (random() * 9e18)::bigint,
                                                  64 + (random() * 64)::int))::inet
  FROM generate_series(1, 100000);
ANALYZE million;
SET parallel_setup_cost = 0;
SET parallel_tuple_cost = 0;
SET min_parallel_table_scan_size = 0;
SET max_parallel_workers_per_gather = 4;
EXPLAIN (COSTS OFF)
  SELECT cidr_collapse_agg(block), cidr_summary_agg(block) FILTER (WHERE family(block) = 6),
         address_count_agg(block) FROM million;
EXPLAIN (COSTS OFF)
  SELECT grp, cidr_collapse_agg(block) FROM million GROUP BY grp;
CREATE TEMP TABLE parallel_result AS
  SELECT cidr_collapse_agg(block) AS blocks, cidr_summary_agg(block) FILTER (WHERE family(block) = 4) AS summary,
         address_count_agg(block) AS count FROM million;
CREATE TEMP TABLE parallel_groups AS
  SELECT grp, cidr_collapse_agg(block) AS blocks, address_count_agg(block) AS count
  FROM million GROUP BY grp;
SET max_parallel_workers_per_gather = 0;
EXPLAIN (COSTS OFF)
  SELECT cidr_collapse_agg(block) FROM million;
CREATE TEMP TABLE serial_result AS
  SELECT cidr_collapse_agg(block) AS blocks, cidr_summary_agg(block) FILTER (WHERE family(block) = 4) AS summary,
         address_count_agg(block) AS count FROM million;
CREATE TEMP TABLE serial_groups AS
  SELECT grp, cidr_collapse_agg(block) AS blocks, address_count_agg(block) AS count
  FROM million GROUP BY grp;
SELECT s.blocks = p.blocks AS same_blocks, s.summary = p.summary AS same_summary,
       s.count = p.count AS same_count, cardinality(s.blocks) > 1000 AS many_blocks
FROM serial_result s, parallel_result p;
SELECT count(*) AS groups, bool_and(s.blocks = p.blocks AND s.count = p.count) AS same
FROM serial_groups s JOIN parallel_groups p USING (grp);
