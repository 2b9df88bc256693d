#!/usr/bin/env bash
# Line coverage: builds a clang source-based coverage preset (default
# `coverage`; CI gives COVERAGE_PRESET=sanitize, whose one build also runs
# under AddressSanitizer, UndefinedBehaviorSanitizer and libc++), runs the
# tests, the calculator and a replay of every fuzz corpus through ctest, and
# prints the coverage of the library (src/ and include/), of the calculator
# (tools/) and of the PostgreSQL extension's plain C++ (postgresql/*.cpp, as
# far as its unit test and fuzz target reach it: the module itself runs
# inside the server, which no sanitized build can load). Fails when the
# library's or the calculator's lines are covered below COVERAGE_MIN_LINES
# percent (default 90), or when a test fails. JOBS bounds the build and test
# parallelism (default: the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${JOBS:-$(nproc)}
minimum=${COVERAGE_MIN_LINES:-90}
profdata=${LLVM_PROFDATA:-llvm-profdata-14}
cov=${LLVM_COV:-llvm-cov-14}
preset=${COVERAGE_PRESET:-coverage}
build=build/$preset

cmake --preset "$preset"
cmake --build --preset "$preset" -j "$jobs"

# The test preset writes each program's profile under $build/profiles.
rm -rf "$build/profiles"
mkdir -p "$build/profiles"
ctest --preset "$preset" -j "$jobs"

"$profdata" merge -sparse "$build"/profiles/*.profraw -o "$build/coverage.profdata"

# Every instrumented program that ran: the tests, the corpus replays and the
# calculator that the calculator's tests start.
mapfile -t programs < <(find "$build/tests" "$build/fuzz" "$build/tools" "$build/postgresql" \
  -type f -perm -u+x \( -name '*_test' -o -name 'fuzz_*' -o -name quarvel \) | sort)
objects=("${programs[0]}")
for program in "${programs[@]:1}"; do objects+=(-object "$program"); done

library=("$PWD/src" "$PWD/include")
calculator=("$PWD/tools")
extension=("$PWD/postgresql/state_format.cpp" "$PWD/postgresql/state_format.hpp")
"$cov" report -instr-profile="$build/coverage.profdata" "${objects[@]}" \
  "${library[@]}" "${calculator[@]}" "${extension[@]}"

# One export holds every file's line counts (reading the programs' coverage
# takes llvm-cov tens of seconds on two cores, so it is done once); each
# group's figure is summed from it.
"$cov" export -summary-only -instr-profile="$build/coverage.profdata" "${objects[@]}" \
  "${library[@]}" "${calculator[@]}" "${extension[@]}" >"$build/coverage.json"

# linesOf prints the percentage of the lines covered in the sources given
# (folders or files).
linesOf() {
  python3 - "$build/coverage.json" "$@" <<'PY'
import json, os, sys
sources = sys.argv[2:]
def inside(name):
    return any(name == s or name.startswith(s.rstrip("/") + "/") for s in sources)
covered = count = 0
for entry in json.load(open(sys.argv[1]))["data"][0]["files"]:
    if inside(os.path.abspath(entry["filename"])):
        covered += entry["summary"]["lines"]["covered"]
        count += entry["summary"]["lines"]["count"]
print(100.0 * covered / count if count else 0.0)
PY
}

failed=0
report() {  # report WHAT GATED SOURCES...: prints one figure, checks it if GATED
  local what=$1 gated=$2 percent
  shift 2
  percent=$(linesOf "$@")
  if [ "$gated" = yes ]; then
    printf '%s line coverage: %.2f %% (minimum %s %%)\n' "$what" "$percent" "$minimum"
    python3 -c "import sys; sys.exit(0 if float('$percent') >= float('$minimum') else 1)" || {
      echo "$what: line coverage below $minimum %" >&2
      failed=1
    }
  else
    printf '%s line coverage: %.2f %%\n' "$what" "$percent"
  fi
}
echo
report "library (src/ and include/)" yes "${library[@]}"
report "calculator (tools/)" yes "${calculator[@]}"
report "PostgreSQL state format (postgresql/state_format.*)" no "${extension[@]}"
exit "$failed"
