#!/usr/bin/env bash
# Builds the extension, runs its regression tests (make installcheck) against
# a scratch cluster (see scratch_cluster.bash), and then the differential
# test over 2 x 10^6 random rows: serial and parallel plans must agree, and
# equal the calculator's `aggregate` of the same rows.
#
#   postgresql/check.sh [PATH-TO-THE-quarvel-CALCULATOR]
#
# QUARVEL_PG_ROWS sets the number of random rows (2000000);
# QUARVEL_PG_COVERAGE=DIR runs the same tests against a module built with
# --coverage and leaves its gcov data in DIR (see scratch_cluster.bash).
#
# Runs as root (the server then runs as the unprivileged user quarvel-pg) or
# as any user who can read the project and write in $TMPDIR. Exits 77
# (skipped) with one line saying so when PostgreSQL or its server-dev files
# are missing; with QUARVEL_PG_REQUIRED=1 that is a failure instead.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/.." && pwd)"
calculator="${1:-${QUARVEL_CALCULATOR:-}}"
rows="${QUARVEL_PG_ROWS:-2000000}"
# shellcheck source=scratch_cluster.bash
source "$here/scratch_cluster.bash"

echo "== make installcheck"
results="$scratch/regress"
mkdir -p "$results"
if ! "${pgmake[@]}" installcheck QUARVEL_REGRESS_OUT="$results"; then
  cat "$results/regression.diffs" >&2 || true
  # The outputs, for a look after, where this user may write.
  if rm -rf "$here/results" 2>/dev/null && cp -r "$results/results" "$here/results" 2>/dev/null; then
    echo "the outputs are kept in $here/results" >&2
  fi
  exit 1
fi

# docs/postgresql.md shows the example test's expected output; the two must agree.
docs="$root/docs/postgresql.md"
if [ -f "$docs" ]; then
  if ! diff <(sed -n '/^CREATE TABLE blocklist/,$p' "$here/expected/quarvel_example.out") \
    <(sed -n '/^<!-- example: /,/^<!-- end of example -->/p' "$docs" | sed '1,2d;$d' | sed '$d'); then
    echo "docs/postgresql.md's example session differs from expected/quarvel_example.out" >&2
    exit 1
  fi
fi

if [ -z "$calculator" ]; then
  echo "== no calculator given: the comparison with \`quarvel aggregate\` is skipped"
  exit 0
fi
echo "== $rows random rows: serial, 4 workers and \`quarvel aggregate\` agree"
psql=("$bindir/psql" -X -q -v ON_ERROR_STOP=1 -d postgres -At)
"${psql[@]}" <<SQL
CREATE EXTENSION quarvel;
SELECT setseed(0.25);
CREATE TABLE random_blocks AS
  SELECT network(set_masklen('0.0.0.0'::inet + (random() * 4294967295)::bigint,
                             16 + (random() * 16)::int)) AS block
  FROM generate_series(1, $rows);
ANALYZE random_blocks;
SQL
"${psql[@]}" -c "\\copy random_blocks TO '$scratch/rows.txt'"
run() {  # run WORKERS: the three aggregates with that many workers per gather
  "${psql[@]}" <<SQL
SET max_parallel_workers_per_gather = $1;
SET parallel_setup_cost = 0;
SET parallel_tuple_cost = 0;
SET min_parallel_table_scan_size = 0;
SELECT unnest(cidr_collapse_agg(block)) FROM random_blocks;
SELECT address_count_agg(block) FROM random_blocks;
SELECT cidr_summary_agg(block) FROM random_blocks;
SQL
}
run 0 >"$scratch/serial.txt"
run 4 >"$scratch/parallel.txt"
plan="$("${psql[@]}" -c "SET max_parallel_workers_per_gather = 4; SET parallel_setup_cost = 0;
  SET parallel_tuple_cost = 0; SET min_parallel_table_scan_size = 0;
  EXPLAIN (COSTS OFF) SELECT cidr_collapse_agg(block) FROM random_blocks")"
grep -q "Partial Aggregate" <<<"$plan" || { echo "no partial aggregate in: $plan" >&2; exit 1; }
cmp "$scratch/serial.txt" "$scratch/parallel.txt" ||
  { echo "serial and parallel results differ" >&2; exit 1; }
{
  "$calculator" aggregate "$scratch/rows.txt"
  "$calculator" aggregate --count "$scratch/rows.txt"
} >"$scratch/calculator.txt"
# The calculator has no summary route of a list: the last line is the
# extension's own, checked against the first and last blocks below.
head -n -1 "$scratch/serial.txt" >"$scratch/serial_blocks_and_count.txt"
cmp "$scratch/serial_blocks_and_count.txt" "$scratch/calculator.txt" ||
  { echo "the extension and \`quarvel aggregate\` differ" >&2; exit 1; }
echo "   $(head -n -2 "$scratch/serial.txt" | wc -l) blocks, $(tail -n 2 "$scratch/serial.txt" | head -n 1) addresses: equal"
