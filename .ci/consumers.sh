#!/usr/bin/env bash
# Builds the consumer in tests/consumer/ three ways against quarvel and runs
# each: find_package on an installed prefix, add_subdirectory, pkg-config.
# Everything happens in a fresh directory under build/.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
work="$root/build/consumers"
rm -rf "$work"
mkdir -p "$work"

want="192.168.1.0 192.168.1.255 254 255.255.254.0
Shared Address Space (RFC 6598)
stfu vek"

check() {  # check NAME EXECUTABLE: runs it and compares its output
  local got
  got="$("$2")"
  if [ "$got" != "$want" ]; then
    printf 'consumer (%s) printed:\n%s\nwanted:\n%s\n' "$1" "$got" "$want" >&2
    exit 1
  fi
  printf 'consumer (%s): ok\n' "$1"
}

echo "-- installing quarvel into $work/prefix"
cmake -S "$root" -B "$work/quarvel" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DQUARVEL_BUILD_TESTS=OFF -DQUARVEL_BUILD_BENCHMARKS=OFF >"$work/quarvel.log"
cmake --build "$work/quarvel" >>"$work/quarvel.log"
cmake --install "$work/quarvel" --prefix "$work/prefix" >>"$work/quarvel.log"
test -x "$work/prefix/bin/quarvel"
for f in quarvelConfig.cmake quarvelConfigVersion.cmake quarvelTargets.cmake; do
  test -f "$work/prefix/lib/cmake/quarvel/$f"
done

echo "-- find_package(quarvel CONFIG REQUIRED)"
cmake -S tests/consumer -B "$work/package" -G Ninja -DQUARVEL_CONSUMER_MODE=package \
  -DCMAKE_PREFIX_PATH="$work/prefix" >"$work/package.log"
cmake --build "$work/package" >>"$work/package.log"
check find_package "$work/package/consumer"

echo "-- add_subdirectory(quarvel)"
cmake -S tests/consumer -B "$work/subdirectory" -G Ninja -DQUARVEL_CONSUMER_MODE=subdirectory \
  -DQUARVEL_SOURCE_DIR="$root" >"$work/subdirectory.log"
cmake --build "$work/subdirectory" >>"$work/subdirectory.log"
check add_subdirectory "$work/subdirectory/consumer"

echo "-- pkg-config quarvel"
export PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig"
# shellcheck disable=SC2046  # the flags are meant to split into words
"${CXX:-c++}" -o "$work/pkgconfig-consumer" tests/consumer/main.cpp $(pkg-config --cflags --libs quarvel)
check pkg-config "$work/pkgconfig-consumer"
