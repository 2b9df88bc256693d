#!/usr/bin/env bash
# Builds the consumer in tests/consumer/ three ways against quarvel and runs
# each: find_package on a prefix that build/release is installed into,
# add_subdirectory, pkg-config. Everything else happens in a fresh directory
# under build/.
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

# What is installed is the Release build's library and calculator
# (build/release, which scripts/test has built; configured here when it is
# missing): building them once more would test nothing new.
release="$root/build/release"
echo "-- installing quarvel from $release into $work/prefix"
[ -f "$release/CMakeCache.txt" ] || cmake --preset release >"$work/quarvel.log"
cmake --build "$release" --target quarvel quarvel-cli >>"$work/quarvel.log"
cmake --install "$release" --prefix "$work/prefix" >>"$work/quarvel.log"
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
