#!/usr/bin/env bash
# Fuzz smoke runs: builds the libFuzzer targets with the `fuzz` preset
# (clang, AddressSanitizer, UndefinedBehaviorSanitizer) and runs each for
# FUZZ_SECONDS seconds (default 60) on a scratch copy of its seed corpus, so
# the repository's corpus is never written. FUZZ_PARALLEL targets (default
# 2, one per core of the CI machine) run at once. A crash, a leak, a timeout or a
# broken invariant fails the run; the input that did it is printed and kept
# under build/fuzz/artifacts/. The targets are those of fuzz/CMakeLists.txt,
# the one list of them, or the ones named as arguments
# (`bash .ci/fuzz.sh fuzz_read fuzz_sets`).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-60}
parallel=${FUZZ_PARALLEL:-2}

cmake --preset fuzz
# Configure writes the list of the targets it built from fuzz/CMakeLists.txt.
if [ $# -gt 0 ]; then
  targets=("$@")
else
  mapfile -t targets <build/fuzz/fuzz/targets.txt
fi
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz targets in build/fuzz/fuzz/targets.txt" >&2
  exit 1
fi
cmake --build --preset fuzz --target "${targets[@]}"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
artifacts=build/fuzz/artifacts
mkdir -p "$artifacts"

# fuzzOne runs one target and prints its report; its status is the run's.
fuzzOne() {
  local target=$1 corpus log
  printf '\n---- %s: %s seconds ----\n' "$target" "$seconds"
  corpus="$scratch/$target"
  mkdir -p "$corpus"
  cp -R "fuzz/corpus/$target/." "$corpus/"
  log="$scratch/$target.log"
  if build/fuzz/fuzz/"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$artifacts/$target-" "$corpus" >"$log" 2>&1; then
    grep -E '^(#[0-9]+.*DONE|stat::number_of_executed_units|stat::peak_rss_mb)' "$log" || true
  else
    tail -n 60 "$log"
    for input in "$artifacts/$target"-*; do
      [ -e "$input" ] || continue
      printf '\ninput %s:\n' "$input"
      od -A d -c "$input" | head -n 40
    done
    return 1
  fi
}

# The targets run in groups of `parallel`; each group's reports are printed
# in order once the whole group is done.
failed=()
for ((first = 0; first < ${#targets[@]}; first += parallel)); do
  group=("${targets[@]:first:parallel}")
  pids=()
  for target in "${group[@]}"; do
    fuzzOne "$target" >"$scratch/$target.report" 2>&1 &
    pids+=($!)
  done
  for i in "${!group[@]}"; do
    wait "${pids[$i]}" || failed+=("${group[$i]}")
    cat "$scratch/${group[$i]}.report"
  done
done

if [ ${#failed[@]} -gt 0 ]; then
  printf '\nfuzz smoke runs failed: %s\n' "${failed[*]}"
  exit 1
fi
printf '\nfuzz smoke runs passed: %s\n' "${targets[*]}"
