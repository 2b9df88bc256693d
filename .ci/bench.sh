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
# Google Benchmark; they are switched on here, and build/release's cache is
# put back as it was when the script ends, however it ends (the entries the
# benchmarks' find_package calls add included), so the next `scripts/test`
# or `cmake --build --preset release` builds what it built before. A build
# directory without a cache first gets the one `cmake --preset release`
# makes. An existing one is reconfigured in place, not through the preset,
# so that no other entry of it changes.
build=build/release
cache=$build/CMakeCache.txt
[ -f "$cache" ] || cmake --preset release
saved=$(mktemp)
cp "$cache" "$saved"
restoreCache() {
  cp "$saved" "$cache"
  rm -f "$saved"
  cmake "$build" >/dev/null
}
trap restoreCache EXIT
cmake -DQUARVEL_BUILD_BENCHMARKS=ON "$build"
cmake --build --preset release --target quarvel_bench spellings_bench registry_bench ipv6_bench interval_growth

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
# The interval and entry readers on hostile texts of n and 2n bytes; it fails
# when doubling a text more than triples the time.
build/release/bench/interval_growth
