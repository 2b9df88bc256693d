# Sourced by scripts/quarvel and scripts/test. quarvel_ensure_deps makes sure
# that what building quarvel needs is present: with apt-get when running as
# root, otherwise by printing the one command that installs it.

# quarvel_missing prints the Debian packages that are missing, one a line.
quarvel_missing() {
  command -v cmake >/dev/null 2>&1 || echo cmake
  command -v ninja >/dev/null 2>&1 || echo ninja-build
  command -v c++ >/dev/null 2>&1 || command -v g++ >/dev/null 2>&1 ||
    command -v clang++ >/dev/null 2>&1 || echo g++
  local package header
  for package in libgmp-dev:gmpxx.h libgtest-dev:gtest/gtest.h \
    nlohmann-json3-dev:nlohmann/json.hpp; do
    header="${package#*:}"
    package="${package%%:*}"
    if command -v dpkg-query >/dev/null 2>&1; then
      dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q '^install ok installed$' ||
        echo "$package"
    elif ! printf '#include <%s>\n' "$header" | "${CXX:-c++}" -x c++ -E - >/dev/null 2>&1; then
      echo "$package"  # not Debian: probe the header through the compiler instead
    fi
  done
  # The Python module, its tests and their oracles, for Debian's
  # /usr/bin/python3. Elsewhere the build skips the module when pybind11 or
  # the Python headers are missing, and says so in one line.
  if command -v dpkg-query >/dev/null 2>&1; then
    for package in pybind11-dev python3-dev python3-pytest mypy python3-netaddr python3-radix \
      python3-setuptools; do
      dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q '^install ok installed$' ||
        echo "$package"
    done
  fi
}

quarvel_ensure_deps() {
  local missing
  mapfile -t missing < <(quarvel_missing)
  if [ "${#missing[@]}" -gt 0 ]; then
    if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null 2>&1; then
      echo "quarvel: installing ${missing[*]}" >&2
      export DEBIAN_FRONTEND=noninteractive
      apt-get update -qq >&2
      apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
    else
      echo "quarvel: these packages are missing: ${missing[*]}" >&2
      echo "Install them with:" >&2
      echo "  sudo apt-get install -y ${missing[*]}" >&2
      exit 1
    fi
  fi
  local version
  version="$(cmake --version | head -n 1 | sed 's/[^0-9.]//g')"
  if ! printf '3.25\n%s\n' "$version" | sort -V -C; then
    echo "quarvel: cmake 3.25 or newer is needed (found $version)" >&2
    exit 1
  fi
}

# quarvel_ensure_postgresql makes sure PostgreSQL 15's server and server-dev
# files are there for the extension's tests (postgresql/): installed with
# apt-get when running as root, otherwise one line says that those tests
# will be skipped. It never fails: the extension is optional.
quarvel_ensure_postgresql() {
  local missing=() package
  for package in postgresql-15 postgresql-server-dev-15; do
    dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q '^install ok installed$' ||
      missing+=("$package")
  done
  [ "${#missing[@]}" -gt 0 ] || return 0
  if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null 2>&1; then
    echo "quarvel: installing ${missing[*]} (for the PostgreSQL extension's tests)" >&2
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq >&2
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
  elif ! command -v pg_config >/dev/null 2>&1; then
    echo "quarvel: the PostgreSQL extension's tests will be skipped (to run them:" \
      "sudo apt-get install -y ${missing[*]})" >&2
  fi
}
