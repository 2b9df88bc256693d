#!/usr/bin/env bash
# Benchmark smoke run: build quarvel_bench in Release and run every benchmark
# once, briefly. The binary first checks every benchmarked result against its
# baselines and exits non-zero on a wrong answer or a benchmark that stopped
# with an error. The long cases are left to bench/compare.py: the stepping
# model walking a whole /8 (seconds per call), Asio iterating the /8 (the /16
# runs the same code), and summarize of 10^7 addresses (hundreds of megabytes;
# the smaller sizes run the same code).
set -euo pipefail
cd "$(dirname "$0")/.."

# The release preset leaves the benchmarks off, so the test command needs no
# Google Benchmark; they are switched on here.
cmake --preset release -DQUARVEL_BUILD_BENCHMARKS=ON
cmake --build --preset release --target quarvel_bench spellings_bench registry_bench ipv6_bench

bench=build/release/bench/quarvel_bench
# CI installs libboost-dev, so a binary without the Asio column is a failure here.
if ! "$bench" --benchmark_list_tests | grep -q '/asio$'; then
  echo "quarvel_bench was built without its Boost.Asio baseline (install libboost-dev)" >&2
  exit 1
fi
"$bench" \
  --benchmark_min_time=0.01 \
  --benchmark_filter='-nextNetwork/walk8/stepping|allInSubnet/8/asio|summarize/10000000/'

# The spellings beside glibc's readers; it checks every answer first too.
build/release/bench/spellings_bench --benchmark_min_time=0.01
# The registry's lookup, checked against the walk over its rows first.
build/release/bench/registry_bench --benchmark_min_time=0.01
# The IPv6 reader and writer beside glibc (and Go's netip where go is on
# PATH); it checks every answer against glibc's first.
build/release/bench/ipv6_bench --benchmark_min_time=0.01
