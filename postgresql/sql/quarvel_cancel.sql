-- Long calls answer a cancel: statement_timeout stops them with the
-- server's own error, and the session goes on.
CREATE EXTENSION IF NOT EXISTS quarvel;
SET statement_timeout = '300ms';
SELECT count(*) FROM cidr_split('0.0.0.0/0', 32);
SELECT cidr_collapse_agg('0.0.0.0'::inet + (i * 7) % 4294967296)
FROM generate_series(1::bigint, 1000000000000) AS i;
RESET statement_timeout;
SELECT count(*) FROM cidr_split('10.0.0.0/8', 20);
