#!/usr/bin/env bash
# The Python module built with AddressSanitizer and UndefinedBehaviorSanitizer
# (the debug preset's flags, g++), and its pytest suite run under them by
# the system python3, through ctest, which preloads the sanitizer's runtime
# (see python/CMakeLists.txt). Any report fails the run
# (-fno-sanitize-recover=all). Build folder: build/python-asan.
#
#     taskset -c 2-14 python/asan.sh
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/python-asan
cmake --preset debug -B "$build" -DQUARVEL_BUILD_PYTHON=ON >/dev/null
cmake --build "$build" -j4 --target quarvel_python_package quarvel-cli
ctest --test-dir "$build" -R '^python_pytest$' --output-on-failure
