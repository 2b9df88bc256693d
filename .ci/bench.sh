#!/usr/bin/env bash
# Benchmark smoke run: build quarvel_bench in Release and run every benchmark
# once, briefly. The binary first checks every benchmarked result against its
# baseline and exits non-zero on a wrong answer or a benchmark that stopped
# with an error. The one long case, the stepping model walking a whole /8
# (seconds per call), is left to bench/compare.py.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset release
cmake --build --preset release --target quarvel_bench registry_bench spellings_bench

build/release/bench/quarvel_bench \
  --benchmark_min_time=0.01 \
  --benchmark_filter='-nextNetwork/walk8/stepping'

# The registry's lookup, checked against the walk over its rows first.
build/release/bench/registry_bench --benchmark_min_time=0.01

# The spellings beside glibc's readers; it checks every answer first too.
build/release/bench/spellings_bench --benchmark_min_time=0.01
