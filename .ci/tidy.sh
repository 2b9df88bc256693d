#!/usr/bin/env bash
# clang-tidy with the repository's .clang-tidy on every unit of src/ and
# tools/, in parallel, using the compile commands of the build directory
# given (default build/release, which must be configured). Any finding fails:
# clang-tidy's own exit status misses warnings not promoted to errors, so its
# output is searched for them.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/release}"
jobs="${TIDY_JOBS:-$(nproc)}"

if [ ! -f "$build/compile_commands.json" ]; then
  echo "tidy: $build/compile_commands.json is missing; configure the build first" >&2
  exit 1
fi

# The Python module's unit joins when the build has it (pybind11 installed).
units=(src/*.cpp tools/*.cpp)
if grep -q 'python/src/module.cpp' "$build/compile_commands.json"; then
  units+=(python/src/*.cpp)
fi

log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
git ls-files "${units[@]}" |
  xargs -P "$jobs" -n 1 clang-tidy -p "$build" --quiet >"$log" 2>&1 || status=$?
if [ "$status" -ne 0 ] || grep -qE '(warning|error):' "$log"; then
  cat "$log"
  echo "tidy: clang-tidy reported findings" >&2
  exit 1
fi
echo "tidy: no findings in $(git ls-files "${units[@]}" | wc -l) units"
