#!/usr/bin/env bash
# The Python module beyond its pytest suite (which scripts/test runs through
# ctest): the documented offline install into a fresh virtual environment,
# an import and the documentation's tests from it, and the benchmark at a
# small scale, which checks every answer against ipaddress, netaddr, py-radix
# and the calculator first.
set -euo pipefail
cd "$(dirname "$0")/.."

venv="$(mktemp -d)"
trap 'rm -rf "$venv"' EXIT
/usr/bin/python3 -m venv --system-site-packages "$venv"
"$venv/bin/pip" install --quiet --no-build-isolation ./python
(cd "$venv" && "$venv/bin/python" -c 'import quarvel; assert quarvel.collapse(["10.0.0.0/25", "10.0.0.128/25"]) == ["10.0.0.0/24"]')
# The installed package, not the build tree's: its stubs pass mypy --strict,
# the documented session runs, every public name has its docstring.
(cd "$venv" && QUARVEL_SOURCE_DIR="$OLDPWD" "$venv/bin/python" -m pytest -q -p no:cacheprovider \
  "$OLDPWD/python/tests/test_docs.py")

PYTHONPATH=build/release/python /usr/bin/python3 python/bench/bench.py --scale 0.01 \
  --cli build/release/tools/quarvel
