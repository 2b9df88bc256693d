#!/usr/bin/env bash
# Benchmarks cidr_collapse_agg on a scratch cluster (see scratch_cluster.bash)
# over random IPv4 blocks /16 to /32, against the best pure-SQL way to get
# the same blocks on stock PostgreSQL, and serial against 1, 2 and 4
# workers (the leader scans too, as it does by default; and once with
# parallel_leader_participation off, so that it only gathers). Prints
# the times and their ratios, all measured in this one run; checks that
# every method gives the same blocks.
#
# What is timed is the aggregate making the blocks: the extension's runs
# return cardinality(cidr_collapse_agg(block)), the pure-SQL ones count
# their rows. Writing 144,000 blocks as text and hashing them costs about
# 100 ms, the same in every plan, and would hide the aggregate's own
# speed-up; so each method's blocks are compared (an md5 of their text)
# once per setting, untimed, and every timed run's count is checked too.
# Two more rows time the md5 of the text with the aggregate, as earlier
# rounds of this benchmark did.
#
#   postgresql/bench/collapse.sh [ROWS]     (default 2000000)
#
# The pure-SQL ways (the faster one is the baseline):
#   range_agg:  range_agg over int8range, then each range of the multirange
#               split into its fewest blocks by a recursive CTE;
#   islands:    the ranges sorted once, merged by a running max(last) window
#               (gaps and islands), then split into blocks the same way.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
root="$(cd "$here/.." && pwd)"
rows="${1:-2000000}"
repeats="${QUARVEL_BENCH_REPEATS:-3}"
# shellcheck source=../scratch_cluster.bash
source "$here/scratch_cluster.bash"

psql=("$bindir/psql" -X -q -v ON_ERROR_STOP=1 -d postgres -At)
echo "== $rows random rows"
"${psql[@]}" <<SQL
CREATE EXTENSION quarvel;
SELECT setseed(0.5);
CREATE TABLE random_blocks AS
  SELECT network(set_masklen('0.0.0.0'::inet + (random() * 4294967295)::bigint,
                             16 + (random() * 16)::int))::inet AS block
  FROM generate_series(1, $rows);
ALTER TABLE random_blocks SET (parallel_workers = 4);
VACUUM ANALYZE random_blocks;
-- ranges_to_cidrs: the fewest blocks of each [lo, hi] range, in SQL.
CREATE FUNCTION ranges_to_cidrs(ranges int8multirange) RETURNS SETOF cidr
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS \$\$
  WITH RECURSIVE steps(lo, hi, k) AS (
    SELECT lo, hi, (SELECT max(k) FROM generate_series(0, 32) AS k
                    WHERE lo % (1::bigint << k) = 0 AND lo + (1::bigint << k) - 1 <= hi)
    FROM (SELECT lower(r) AS lo, upper(r) - 1 AS hi FROM unnest(ranges) AS r) AS rs
    UNION ALL
    SELECT lo + (1::bigint << k), hi,
           (SELECT max(j) FROM generate_series(0, 32) AS j
            WHERE (lo + (1::bigint << k)) % (1::bigint << j) = 0
              AND lo + (1::bigint << k) + (1::bigint << j) - 1 <= hi)
    FROM steps WHERE lo + (1::bigint << k) <= hi)
  SELECT set_masklen('0.0.0.0'::inet + lo, 32 - k)::cidr FROM steps ORDER BY 1
\$\$;
CREATE FUNCTION block_range(c inet) RETURNS int8range LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
  \$\$ SELECT int8range(c - '0.0.0.0'::inet, broadcast(c) - '0.0.0.0'::inet, '[]') \$\$;
SQL

extension_md5="SELECT md5(array_to_string(cidr_collapse_agg(block), ',')) FROM random_blocks"
extension="SELECT cardinality(cidr_collapse_agg(block)) FROM random_blocks"
range_agg_from="ranges_to_cidrs((SELECT range_agg(block_range(block)) FROM random_blocks)) AS c"
islands="WITH r AS (
  SELECT block - '0.0.0.0'::inet AS lo, broadcast(block) - '0.0.0.0'::inet AS hi FROM random_blocks
), marked AS (
  SELECT lo, hi, CASE WHEN lo <= max(hi) OVER (ORDER BY lo, hi ROWS BETWEEN UNBOUNDED PRECEDING
                                                AND 1 PRECEDING) + 1 THEN 0 ELSE 1 END AS starts
  FROM r
), numbered AS (
  SELECT lo, hi, sum(starts) OVER (ORDER BY lo, hi) AS island FROM marked
), merged AS (
  SELECT int8range(min(lo), max(hi), '[]') AS range FROM numbered GROUP BY island
)
SELECT %s FROM ranges_to_cidrs((SELECT range_agg(range) FROM merged)) AS c"
md5_of_blocks="md5(string_agg(c::text, ','))"

# settings WORKERS [SETTING]: the session settings of a run.
settings() {
  printf '%s\n' "SET max_parallel_workers_per_gather = $1;" "SET parallel_setup_cost = 0;" \
    "SET parallel_tuple_cost = 0;" "SET min_parallel_table_scan_size = 0;" \
    "SET work_mem = '1GB';" "${2:-}"
}
want="$("${psql[@]}" -c "SET max_parallel_workers_per_gather = 0" -c "$extension_md5")"
want_count="$("${psql[@]}" -c "SET max_parallel_workers_per_gather = 0" -c "$extension")"
# check WORKERS CHECK [SETTING]: checks, untimed, that the query CHECK gives
# the blocks of the extension's serial run (the md5 of their text).
check() {
  local answer
  answer="$("${psql[@]}" <<<"$(settings "$1" "${3:-}")
$2;")"
  [ "$answer" = "$want" ] || { echo "different blocks: $answer, want $want" >&2; exit 1; }
}
# time_ms WORKERS QUERY WANT [SETTING]: prints the time of one run of QUERY in
# ms, and checks that its answer is WANT.
time_ms() {
  local out answer
  out="$("${psql[@]}" <<SQL
$(settings "$1" "${4:-}")
\\timing on
$2;
SQL
)"
  [ -z "${QUARVEL_BENCH_DEBUG:-}" ] || printf "%s\n" "$out" >&2
  answer="$(head -n 1 <<<"$out")"
  [ "$answer" = "$3" ] || { echo "different answer: $answer, want $3" >&2; exit 1; }
  sed -n 's/^Time: \([0-9.]*\) ms.*/\1/p' <<<"$out" | tail -n 1
}
# keep_best NAME WORKERS QUERY WANT [SETTING]: times one run (time_ms) and
# makes best[NAME] the smaller of itself and that time. The run is timed in
# an assignment of its own, so that a wrong answer stops the script.
declare -A best=()
keep_best() {
  local name="$1" ms
  shift
  ms="$(time_ms "$@")"
  if [ -z "${best[$name]:-}" ] || awk -v a="$ms" -v b="${best[$name]}" 'BEGIN { exit !(a < b) }'
  then
    best[$name]="$ms"
  fi
}

cores="$(nproc)"
load="$(cut -d ' ' -f 1 /proc/loadavg)"
echo "== $cores cores, load average $load before the run (about $(awk -v c="$cores" -v l="$load" \
  'BEGIN { f = c - l; if (f < 0) f = 0; printf "%d", f }') free)"
# Every setting's blocks first; then the extension's settings take turns,
# one run each per round, so that a change in the machine's load during the
# run touches them all alike.
leader_off="SET parallel_leader_participation = off;"
range_agg_sql="SELECT count(*) FROM $range_agg_from"
# shellcheck disable=SC2059  # islands is a format with one %s
islands_sql="$(printf "$islands" "count(*)")"
for workers in 0 1 2 4; do check "$workers" "$extension_md5"; done
check 4 "$extension_md5" "$leader_off"
check 0 "SELECT $md5_of_blocks FROM $range_agg_from"
# shellcheck disable=SC2059
check 0 "$(printf "$islands" "$md5_of_blocks")"
for _ in $(seq 1 "$repeats"); do
  keep_best serial 0 "$extension" "$want_count"
  keep_best parallel 4 "$extension" "$want_count"
  keep_best workers1 1 "$extension" "$want_count"
  keep_best workers2 2 "$extension" "$want_count"
  keep_best gathering 4 "$extension" "$want_count" "$leader_off"
  keep_best serial_md5 0 "$extension_md5" "$want"
  keep_best parallel_md5 4 "$extension_md5" "$want"
done
for _ in $(seq 1 "$repeats"); do
  keep_best range_agg 0 "$range_agg_sql" "$want_count"
  keep_best islands 0 "$islands_sql" "$want_count"
done
serial="${best[serial]}" parallel="${best[parallel]}" workers1="${best[workers1]}"
workers2="${best[workers2]}" gathering="${best[gathering]}"
serial_md5="${best[serial_md5]}" parallel_md5="${best[parallel_md5]}"
range_agg_ms="${best[range_agg]}" islands_ms="${best[islands]}"
baseline="$range_agg_ms" baseline_name="range_agg"
if awk -v a="$islands_ms" -v b="$range_agg_ms" 'BEGIN { exit !(a < b) }'; then
  baseline="$islands_ms" baseline_name="islands"
fi
echo "== the plans"
"${psql[@]}" -c "SET max_parallel_workers_per_gather = 4; SET parallel_setup_cost = 0;
  SET parallel_tuple_cost = 0; SET min_parallel_table_scan_size = 0; EXPLAIN (COSTS OFF) SELECT cidr_collapse_agg(block) FROM random_blocks"
"${psql[@]}" -c "SET max_parallel_workers_per_gather = 0;
  EXPLAIN (COSTS OFF) SELECT range_agg(block_range(block)) FROM random_blocks"
"${psql[@]}" -c "SET max_parallel_workers_per_gather = 4; SET parallel_setup_cost = 0;
  SET parallel_tuple_cost = 0; SET min_parallel_table_scan_size = 0;
  EXPLAIN (ANALYZE, VERBOSE, COSTS OFF) SELECT cidr_collapse_agg(block) FROM random_blocks"
echo "== best of $repeats, $rows rows ($want_count blocks, md5 $want, the same every way)"
printf '| %-48s | %10s | %14s |\n' "method" "ms" "ratio"
printf '|%s|%s|%s|\n' "$(printf -- '-%.0s' {1..50})" "$(printf -- '-%.0s' {1..12})" \
  "$(printf -- '-%.0s' {1..16})"
row() { printf '| %-48s | %10.1f | %14s |\n' "$1" "$2" "$3"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
row "pure SQL: range_agg + recursive split (serial)" "$range_agg_ms" \
  "$(ratio "$range_agg_ms" "$baseline") x base"
row "pure SQL: islands + recursive split (serial)" "$islands_ms" \
  "$(ratio "$islands_ms" "$baseline") x base"
row "cidr_collapse_agg, serial" "$serial" "$(ratio "$serial" "$baseline") x base"
row "cidr_collapse_agg, 1 worker" "$workers1" "$(ratio "$serial" "$workers1") x faster"
row "cidr_collapse_agg, 2 workers" "$workers2" "$(ratio "$serial" "$workers2") x faster"
row "cidr_collapse_agg, 4 workers" "$parallel" "$(ratio "$serial" "$parallel") x faster"
row "4 workers, parallel_leader_participation off" "$gathering" \
  "$(ratio "$serial" "$gathering") x faster"
row "with the md5 of the text: serial" "$serial_md5" "$(ratio "$serial_md5" "$baseline") x base"
row "with the md5 of the text: 4 workers" "$parallel_md5" \
  "$(ratio "$serial_md5" "$parallel_md5") x faster"
echo "baseline: $baseline_name; serial is $(ratio "$serial" "$baseline") x the baseline;" \
  "4 workers are $(ratio "$serial" "$parallel") x faster than serial"
load="$(cut -d ' ' -f 1 /proc/loadavg)"
echo "== load average $load after the run"
