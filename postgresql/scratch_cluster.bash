# Sourced by postgresql/check.sh and postgresql/bench/collapse.sh, with
# `here` set to postgresql/ and `root` to the project. It builds the
# extension and starts a scratch cluster with it:
#
# The cluster lives in a temporary folder ($scratch): initdb there, a server
# that listens on a Unix socket in that folder only (no TCP), run by an
# unprivileged user (quarvel-pg, created if need be, when run as root). It
# is stopped and the folder removed on every exit path (the EXIT trap). The
# extension is installed with DESTDIR into that folder, never into the
# system's directories: a copy of the postgres binary in the same layout
# finds its share and lib folders there (PostgreSQL locates them relative to
# its own executable). PGHOST, PGPORT and PGUSER are exported for psql.
# shellcheck shell=bash
pg_config="${PG_CONFIG:-pg_config}"

# missing says what of PostgreSQL is missing in one line, and skips (exit 77)
# or, with QUARVEL_PG_REQUIRED=1 (CI), fails.
missing() {
  if [ -n "${QUARVEL_PG_REQUIRED:-}" ]; then
    echo "postgresql: FAILED: $1, and QUARVEL_PG_REQUIRED=1 asks for PostgreSQL" \
      "(Debian: postgresql-15 postgresql-server-dev-15)" >&2
    exit 1
  fi
  echo "postgresql: skipped: $1 (Debian: postgresql-15 postgresql-server-dev-15)"
  exit 77
}
command -v "$pg_config" >/dev/null 2>&1 || missing "there is no pg_config"
[ -f "$("$pg_config" --pgxs 2>/dev/null)" ] ||
  missing "PostgreSQL's server-dev files are missing (pg_config --pgxs)"
bindir="$("$pg_config" --bindir)"
sharedir="$("$pg_config" --sharedir)"
pkglibdir="$("$pg_config" --pkglibdir)"
for program in postgres initdb pg_ctl pg_isready psql; do
  [ -x "$bindir/$program" ] || missing "the PostgreSQL server is missing ($bindir/$program)"
done

# as_server runs a command as the server's user; server_user is the same as
# a command prefix, so that the server started in the background is $! (setpriv
# execs it), which a function run with & would not be.
server_user=()
if [ "$(id -u)" -eq 0 ]; then
  id quarvel-pg >/dev/null 2>&1 ||
    useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin quarvel-pg
  server_user=(setpriv --reuid=quarvel-pg --regid="$(id -g quarvel-pg)" --clear-groups --)
fi
as_server() { "${server_user[@]}" "$@"; }

scratch="$(mktemp -d "${TMPDIR:-/tmp}/quarvel-pg.XXXXXX")"
# QUARVEL_PG_COVERAGE=DIR builds the module with gcc's --coverage; once the
# server has stopped, its sources and .gcno and .gcda files are copied into
# DIR (run gcov there). The library's copy is built as usual.
instrument=""
[ -z "${QUARVEL_PG_COVERAGE:-}" ] || instrument="--coverage"

# The library's position-independent copy is built once in the project's
# build folder, or in the scratch folder by a user who may not write there.
if [ -z "${QUARVEL_PIC_DIR:-}" ]; then
  QUARVEL_PIC_DIR="$root/build/postgresql-pic"
  if ! mkdir -p "$QUARVEL_PIC_DIR" 2>/dev/null || [ ! -w "$QUARVEL_PIC_DIR" ]; then
    QUARVEL_PIC_DIR="$scratch/pic"
  fi
fi
export QUARVEL_PIC_DIR
server_pid=""
cleanup() {
  local status=$?
  if [ -n "$server_pid" ] && kill -0 "$server_pid" 2>/dev/null; then
    as_server "$bindir/pg_ctl" stop -D "$scratch/data" -m fast -w -t 30 >/dev/null 2>&1 ||
      kill -KILL "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  if [ -n "${QUARVEL_PG_COVERAGE:-}" ] && [ -d "$scratch/src" ]; then
    mkdir -p "$QUARVEL_PG_COVERAGE"
    cp "$scratch/src"/*.cpp "$scratch/src"/*.hpp "$scratch/src"/*.gc* "$QUARVEL_PG_COVERAGE/" || true
  fi
  rm -rf "$scratch"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The module is built from a copy of postgresql/ in the scratch folder, so
# that runs from several build trees never share objects.
echo "== building the extension in $scratch/src"
mkdir -p "$scratch/src"
cp -r "$here/Makefile" "$here"/*.control "$here"/*.sql "$here"/*.cpp "$here"/*.hpp "$here/sql" \
  "$here/expected" "$scratch/src/"
pgmake=(make -C "$scratch/src" -s QUARVEL_ROOT="$root" QUARVEL_INSTRUMENT="$instrument")
"${pgmake[@]}" -j"${QUARVEL_PG_JOBS:-8}" >/dev/null

echo "== installing it into $scratch/install"
"${pgmake[@]}" install DESTDIR="$scratch/install" >/dev/null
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
"${server_user[@]}" "$relocated_bin/postgres" -D "$scratch/data" -k "$scratch" -c listen_addresses='' \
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
