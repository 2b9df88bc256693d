#!/usr/bin/env bash
# Line coverage of the PostgreSQL extension's own C++ (postgresql/*.cpp and
# *.hpp): postgresql/check.sh builds the module with gcc's --coverage and
# runs the regression tests and the agreement check against it (on fewer
# rows than the Release step, as the counts, not the load, are the point);
# gcov then counts the lines its backends ran. Below 90 % fails the run.
# Needs build/release/tools/quarvel and build/release/libquarvel.a (the
# README test command builds them): the module links that library.
set -euo pipefail
cd "$(dirname "$0")/.."

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
QUARVEL_LIB="$PWD/build/release/libquarvel.a" QUARVEL_PG_REQUIRED=1 QUARVEL_PG_COVERAGE="$out" \
  QUARVEL_PG_ROWS="${QUARVEL_PG_ROWS:-200000}" \
  bash postgresql/check.sh build/release/tools/quarvel

sources=()
for source in postgresql/*.cpp; do
  name=$(basename "$source")
  # The unit tests of the module's pieces run outside the server.
  [[ "$name" == *_test.cpp ]] && continue
  sources+=("$name")
done
# gcov prints a "File 'NAME'" line and a "Lines executed:P% of N" line for
# each source; the module's own files are those named without a folder.
(cd "$out" && gcov -o . "${sources[@]}" 2>/dev/null) | awk '
  /^File / { name = $2; gsub("\x27", "", name); own = (name !~ /\//); next }
  own && /^Lines executed:/ {
    split($2, p, ":"); percent = p[2] + 0; lines = $4 + 0
    printf "  %-22s %6.2f %% of %d lines\n", name, percent, lines
    ran += percent * lines / 100; total += lines; own = 0
  }
  END {
    if (total == 0) { print "pg coverage: gcov counted no line of the module" > "/dev/stderr"; exit 1 }
    printf "the extension: %.2f %% of %d lines\n", 100 * ran / total, total
    if (100 * ran / total < 90) { print "pg coverage: below 90 %" > "/dev/stderr"; exit 1 }
  }'
