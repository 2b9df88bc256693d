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
database=$(mktemp -d)
trap 'rm -rf "$log" "$database"' EXIT
# A unit compiled into two targets has two compile commands, and clang-tidy
# would analyse it once for each: keep the first.
python3 - "$build/compile_commands.json" "$database/compile_commands.json" <<'PY'
import json, sys
seen, kept = set(), []
for entry in json.load(open(sys.argv[1])):
    if entry["file"] not in seen:
        seen.add(entry["file"])
        kept.append(entry)
json.dump(kept, open(sys.argv[2], "w"))
PY
# The largest units first, so that the last to finish is a small one.
status=0
git ls-files "${units[@]}" | xargs ls -S |
  xargs -P "$jobs" -n 1 clang-tidy -p "$database" --quiet >"$log" 2>&1 || status=$?
if [ "$status" -ne 0 ] || grep -qE '(warning|error):' "$log"; then
  cat "$log"
  echo "tidy: clang-tidy reported findings" >&2
  exit 1
fi
echo "tidy: no findings in $(git ls-files "${units[@]}" | wc -l) units"
