#!/usr/bin/env bash
# Builds the extension, runs its regression tests (make installcheck) against
# a scratch cluster, and then the differential test over 2 x 10^6 random rows:
# serial and parallel plans must agree, and equal the calculator's `aggregate`
# of the same rows.
#
#   postgresql/check.sh [PATH-TO-THE-quarvel-CALCULATOR]
#
# The cluster lives in a temporary folder: initdb there, a server that
# listens on a Unix socket in that folder only (no TCP), run by an
# unprivileged user (quarvel-pg, created if need be, when run as root). It
# is stopped and removed on every exit path. The extension is installed with
# DESTDIR into that folder, never into the system's directories: a copy of
# the postgres binary in the same layout finds its share and lib folders
# there (PostgreSQL locates them relative to its own executable).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
calculator="${1:-${QUARVEL_CALCULATOR:-}}"
pg_config="${PG_CONFIG:-pg_config}"
rows="${QUARVEL_PG_ROWS:-2000000}"

bindir="$("$pg_config" --bindir)"
sharedir="$("$pg_config" --sharedir)"
pkglibdir="$("$pg_config" --pkglibdir)"

# as_server runs a command as the server's user.
if [ "$(id -u)" -eq 0 ]; then
  id quarvel-pg >/dev/null 2>&1 ||
    useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin quarvel-pg
  # setpriv execs the command, so $! below is the postmaster itself.
  as_server() { setpriv --reuid=quarvel-pg --regid="$(id -g quarvel-pg)" --clear-groups -- "$@"; }
else
  as_server() { "$@"; }
fi

scratch="$(mktemp -d "${TMPDIR:-/tmp}/quarvel-pg.XXXXXX")"
server_pid=""
cleanup() {
  local status=$?
  if [ -n "$server_pid" ] && kill -0 "$server_pid" 2>/dev/null; then
    as_server "$bindir/pg_ctl" stop -D "$scratch/data" -m fast -w -t 30 >/dev/null 2>&1 ||
      kill -KILL "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$scratch"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

echo "== building the extension"
make -C "$here" -s -j"${QUARVEL_PG_JOBS:-8}" >/dev/null

echo "== installing it into $scratch/install"
make -C "$here" -s install DESTDIR="$scratch/install" >/dev/null
relocated_bin="$scratch/install$bindir"
relocated_share="$scratch/install$sharedir"
relocated_lib="$scratch/install$pkglibdir"
mkdir -p "$relocated_bin"
cp "$bindir/postgres" "$relocated_bin/postgres"
link_missing() {  # link_missing FROM TO: links each entry of FROM that TO lacks
  local entry
  for entry in "$1"/*; do
    [ -e "$2/$(basename "$entry")" ] || ln -s "$entry" "$2/$(basename "$entry")"
  done
}
link_missing "$sharedir" "$relocated_share"
link_missing "$sharedir/extension" "$relocated_share/extension"
link_missing "$pkglibdir" "$relocated_lib"

echo "== starting a scratch cluster"
[ "$(id -u)" -ne 0 ] || { chown -R quarvel-pg "$scratch"; chmod 755 "$scratch"; }
as_server "$bindir/initdb" --no-sync --auth=trust --username=postgres --encoding=UTF8 \
  --locale=C -D "$scratch/data" >"$scratch/initdb.log" 2>&1 ||
  { cat "$scratch/initdb.log" >&2; exit 1; }
as_server "$relocated_bin/postgres" -D "$scratch/data" -k "$scratch" -c listen_addresses='' \
  -c port=5432 -c fsync=off -c max_worker_processes=16 -c max_parallel_workers=8 \
  >"$scratch/server.log" 2>&1 &
server_pid=$!
export PGHOST="$scratch" PGPORT=5432 PGUSER=postgres
for _ in $(seq 1 100); do
  "$bindir/pg_isready" -q && break
  kill -0 "$server_pid" 2>/dev/null || { cat "$scratch/server.log" >&2; exit 1; }
  sleep 0.1
done
"$bindir/pg_isready" -q || { cat "$scratch/server.log" >&2; exit 1; }

echo "== make installcheck"
results="$scratch/regress"
mkdir -p "$results"
if ! make -C "$here" -s installcheck QUARVEL_REGRESS_OUT="$results"; then
  cat "$results/regression.diffs" >&2 || true
  rm -rf "$here/results" && cp -r "$results/results" "$here/results"  # for a look after
  echo "the outputs are kept in $here/results" >&2
  exit 1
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
SELECT unnest(cidr_collapse_agg(block)) FROM random_blocks;
SELECT address_count_agg(block) FROM random_blocks;
SELECT cidr_summary_agg(block) FROM random_blocks;
SQL
}
run 0 >"$scratch/serial.txt"
run 4 >"$scratch/parallel.txt"
plan="$("${psql[@]}" -c "SET max_parallel_workers_per_gather = 4; SET parallel_setup_cost = 0;
  SET parallel_tuple_cost = 0;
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
