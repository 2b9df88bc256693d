#!/usr/bin/env bash
# Line coverage of the library: builds the `coverage` preset (clang
# source-based coverage; the tests, the calculator and a replay of every fuzz
# corpus), runs them all through ctest, and prints the coverage of src/ and
# include/. Fails when the library's lines are covered below
# COVERAGE_MIN_LINES percent (default 90). JOBS bounds the build and test
# parallelism (default: the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${JOBS:-$(nproc)}
minimum=${COVERAGE_MIN_LINES:-90}
profdata=${LLVM_PROFDATA:-llvm-profdata-14}
cov=${LLVM_COV:-llvm-cov-14}
build=build/coverage

cmake --preset coverage
cmake --build --preset coverage -j "$jobs"

# The test preset writes each program's profile under $build/profiles.
rm -rf "$build/profiles"
mkdir -p "$build/profiles"
ctest --preset coverage -j "$jobs"

"$profdata" merge -sparse "$build"/profiles/*.profraw -o "$build/coverage.profdata"

# Every instrumented program that ran: the tests, the corpus replays and the
# calculator that the calculator's tests start.
mapfile -t programs < <(find "$build/tests" "$build/fuzz" "$build/tools" -type f -perm -u+x \
  \( -name '*_test' -o -name 'fuzz_*' -o -name quarvel \) | sort)
objects=("${programs[0]}")
for program in "${programs[@]:1}"; do objects+=(-object "$program"); done

sources=("$PWD/src" "$PWD/include")
"$cov" report -instr-profile="$build/coverage.profdata" "${objects[@]}" "${sources[@]}"

percent=$("$cov" export -summary-only -instr-profile="$build/coverage.profdata" "${objects[@]}" \
  "${sources[@]}" | python3 -c 'import json, sys; print(json.load(sys.stdin)["data"][0]["totals"]["lines"]["percent"])')
printf '\nlibrary line coverage (src/ and include/): %.2f %% (minimum %s %%)\n' "$percent" "$minimum"
python3 -c "import sys; sys.exit(0 if float('$percent') >= float('$minimum') else 1)" || {
  echo "line coverage below $minimum %" >&2
  exit 1
}
