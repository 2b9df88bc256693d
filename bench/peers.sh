#!/usr/bin/env bash
# Times the quarvel calculator beside the peers that do the same jobs, in one
# run, on the same files, pinned to one core; a peer that is not installed
# is skipped. CI does not run this.
#
#   bench/peers.sh [QUARVEL] [BASELINE]
#
# QUARVEL defaults to build/release/tools/quarvel; BASELINE, an older quarvel
# to compare with (for `all` and `summarize -`), is skipped when not given.
# CORE (default 4) is the core to pin to, RUNS (default 10) the runs per
# command, WORK (default a temporary directory) where the data goes.
# Prints hyperfine's table per job, the ratios against each job's goal, and
# the peak memory of the streaming commands (/usr/bin/time -v).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
quarvel="$(realpath "${1:-$root/build/release/tools/quarvel}")"
baseline="${2:-}"
[ -n "$baseline" ] && baseline="$(realpath "$baseline")"
core="${CORE:-4}"
runs="${RUNS:-10}"
work="${WORK:-$(mktemp -d)}"
mkdir -p "$work"
cd "$work"

have() { command -v "$1" >/dev/null 2>&1; }
for tool in hyperfine python3 taskset; do
  have "$tool" || { echo "peers.sh: $tool is needed" >&2; exit 1; }
done

echo "peers.sh: making the data in $work" >&2
python3 - <<'PY'
import ipaddress
import random
r = random.Random(20261221)
def dotted(v): return "%d.%d.%d.%d" % (v >> 24, (v >> 16) & 255, (v >> 8) & 255, v & 255)
if True:
    with open("random.txt", "w") as f:
        f.write("".join(dotted(r.getrandbits(32)) + "\n" for _ in range(10**6)))
    with open("consecutive.txt", "w") as f:
        f.write("".join(dotted(0x0A000000 + i) + "\n" for i in range(10**6)))
    # The set: 10^5 random blocks /16 to /32, each aligned (grepcidr reads blocks).
    with open("set.txt", "w") as f:
        for _ in range(10**5):
            length = r.randint(16, 32)
            v = r.getrandbits(32) & ((0xFFFFFFFF << (32 - length)) & 0xFFFFFFFF)
            f.write("%s/%d\n" % (dotted(v), length))
    # The log: 10^7 lines, one address each, in syslog's shape.
    with open("log.txt", "w") as f:
        for chunk in range(100):
            lines = []
            for i in range(10**5):
                lines.append("Dec 21 01:%02d:%02d gw sshd[%d]: Failed password from %s port %d\n"
                             % (i % 60, chunk % 60, 1000 + i, dotted(r.getrandbits(32)), r.randint(1024, 65535)))
            f.write("".join(lines))
    # The mixed set: 5 * 10^4 IPv4 blocks as above and 5 * 10^4 IPv6 blocks,
    # /32 to /64 under 2000::/4 and /48 to /128 under 2001:db8::/32.
    def v6(v):
        return ":".join("%x" % ((v >> (112 - 16 * i)) & 0xFFFF) for i in range(8))
    with open("mixed-set.txt", "w") as f:
        for _ in range(5 * 10**4):
            length = r.randint(16, 32)
            v = r.getrandbits(32) & ((0xFFFFFFFF << (32 - length)) & 0xFFFFFFFF)
            f.write("%s/%d\n" % (dotted(v), length))
        for i in range(5 * 10**4):
            if i % 2:
                length = r.randint(32, 64)
                v = (0x2 << 124) | r.getrandbits(124)
            else:
                length = r.randint(48, 128)
                v = (0x20010DB8 << 96) | r.getrandbits(96)
            v &= ((1 << 128) - 1) ^ ((1 << (128 - length)) - 1)
            f.write("%s/%d\n" % (v6(v), length))
    # The mixed log: 2 * 10^6 lines, half of them with an IPv6 address
    # (compressed as servers write them) and half with an IPv4 one.
    with open("mixed-log.txt", "w") as f:
        for chunk in range(20):
            lines = []
            for i in range(10**5):
                if i % 2:
                    v = (0x20010DB8 << 96) | r.getrandbits(96) if i % 4 == 1 else (0x2 << 124) | r.getrandbits(124)
                    address = str(ipaddress.IPv6Address(v))
                else:
                    address = dotted(r.getrandbits(32))
                lines.append("Dec 21 01:%02d:%02d gw sshd[%d]: Failed password from %s port %d\n"
                             % (i % 60, chunk % 60, 1000 + i, address, r.randint(1024, 65535)))
            f.write("".join(lines))
PY
# IPv6: 10^6 random blocks /32 to /128 of 2000::/3, a quarter of them a
# sibling or a part of an earlier one, so that collapsing has work to do;
# and Python's collapse_addresses on the same file, parsing included.
python3 - <<'PY'
import ipaddress, random
r = random.Random(20261221 + 6)
blocks = []
for _ in range(10**6):
    if blocks and r.random() < 0.25:
        v, length = blocks[r.randrange(len(blocks))]
        if r.random() < 0.5:
            v ^= 1 << (128 - length)
        else:
            length = min(128, length + r.randint(1, 8))
    else:
        length = r.randint(32, 128)
        v = (0x2 << 125) | r.getrandbits(125)
    v &= ((1 << 128) - 1) ^ ((1 << (128 - length)) - 1)
    blocks.append((v, length))
with open("random6.txt", "w") as f:
    f.write("".join("%s/%d\n" % (ipaddress.IPv6Address(v), n) for v, n in blocks))
with open("collapse.py", "w") as f:
    f.write("""import ipaddress, sys
with open(sys.argv[1]) as f:
    nets = [ipaddress.ip_network(line.strip(), strict=False) for line in f if line.strip()]
sys.stdout.write("".join(str(n) + "\\n" for n in ipaddress.collapse_addresses(nets)))
""")
PY

pin=(taskset -c "$core")
results="$work/results"
mkdir -p "$results"
# job NAME COMMAND... : one hyperfine run of the given commands (each one
# string); job_runs and job_warmup, set for one call, override RUNS and 1.
job() {
  local name="$1"
  shift
  echo
  echo "== $name"
  "${pin[@]}" hyperfine -N --warmup "${job_warmup:-1}" --runs "${job_runs:-$runs}" \
    --export-json "$results/$name.json" \
    --output=null "$@" 2>&1 | grep -v '^ *$' || true
}

aggregate_job=("$quarvel aggregate random.txt")
have iprange && aggregate_job+=("iprange random.txt")
job aggregate-random "${aggregate_job[@]}"
consecutive_job=("$quarvel aggregate consecutive.txt")
have iprange && consecutive_job+=("iprange consecutive.txt")
job aggregate-consecutive "${consecutive_job[@]}"
# Python takes about a minute and a half on the IPv6 file: SLOW_RUNS
# (default 2) runs, no warmup.
aggregate6_job=("$quarvel aggregate random6.txt" "python3 collapse.py random6.txt")
job_runs="${SLOW_RUNS:-2}" job_warmup=0 job aggregate-random6 "${aggregate6_job[@]}"
# split's lines: the /48s of a /32 (65,536 lines), the /56s (2^24 lines), and
# the /32 alone, whose time is the start-up to take off.
job split6 "$quarvel split 2001:db8::/32 48" "$quarvel split 2001:db8::/32 56" \
  "$quarvel split 2001:db8::/32 32"
range6_job=("$quarvel range 2001:db8::1 2001:db8:ffff:ffff:ffff:ffff:ffff:fffe")
range6_job+=("python3 -c \"import ipaddress as i; print(*i.summarize_address_range(i.ip_address('2001:db8::1'), i.ip_address('2001:db8:ffff:ffff:ffff:ffff:ffff:fffe')), sep=chr(10))\"")
job range6 "${range6_job[@]}"
all_job=("$quarvel all 10.0.0.0/8")
have prips && all_job+=("prips 10.0.0.0/8")
[ -n "$baseline" ] && all_job+=("$baseline all 10.0.0.0/8")
job all-slash8 "${all_job[@]}"
# IPv6 all, beside IPv4 all of the same 2^24 lines (goal: 10 ns a line).
job all6-slash104 "$quarvel all 2001:db8::/104" "$quarvel all 10.0.0.0/8"
grep_job=("$quarvel grep set.txt log.txt")
have grepcidr && grep_job+=("grepcidr -f set.txt log.txt")
job grep-log "${grep_job[@]}"
grep_mixed_job=("$quarvel grep mixed-set.txt mixed-log.txt")
have grepcidr && grep_mixed_job+=("grepcidr -f mixed-set.txt mixed-log.txt")
job grep-mixed "${grep_mixed_job[@]}"
# hyperfine -N cannot redirect: summarize reads the file through sh. The
# addresses share their first bits, so every line is read by both.
summarize_job=("sh -c '$quarvel summarize - < consecutive.txt'")
[ -n "$baseline" ] && summarize_job+=("sh -c '$baseline summarize - < consecutive.txt'")
job summarize-stdin "${summarize_job[@]}"

echo
echo "== ratios (mean time of quarvel / mean time of the other; the goal in brackets)"
python3 - "$results" "$quarvel" "$baseline" <<'PY'
import json, sys, os
results, quarvel, baseline = sys.argv[1], sys.argv[2], sys.argv[3]
goals = {
    ("aggregate-random", "iprange"): 0.2,
    ("aggregate-consecutive", "iprange"): 0.5,
    ("all-slash8", "prips"): 0.1,
    ("all-slash8", "baseline"): 0.5,
    ("grep-log", "grepcidr"): 0.1,
    ("grep-mixed", "grepcidr"): 0.3,
    ("summarize-stdin", "baseline"): 0.3,
    ("aggregate-random6", "python3"): 0.01,
}
print("| job | quarvel | other | other's time | ratio | goal | met |")
print("|---|---|---|---|---|---|---|")
for job in ["aggregate-random", "aggregate-consecutive", "aggregate-random6", "range6",
            "all-slash8", "grep-log", "grep-mixed", "summarize-stdin"]:
    path = os.path.join(results, job + ".json")
    if not os.path.exists(path):
        continue
    runs = json.load(open(path))["results"]
    ours = runs[0]["mean"]
    for other in runs[1:]:
        command = other["command"]
        name = "baseline" if baseline and baseline in command else command.split()[0]
        goal = goals.get((job, name))
        ratio = ours / other["mean"]
        met = "" if goal is None else ("yes" if ratio <= goal else "no")
        print("| %s | %.1f ms | %s | %.1f ms | %.3f | %s | %s |" % (
            job, ours * 1000, name, other["mean"] * 1000, ratio,
            "" if goal is None else "<= %g" % goal, met))
all6 = os.path.join(results, "all6-slash104.json")
if os.path.exists(all6):
    runs = json.load(open(all6))["results"]
    print("| all6-slash104 | %.1f ms | IPv4 all /8 | %.1f ms | %.3f | | |" % (
        runs[0]["mean"] * 1000, runs[1]["mean"] * 1000, runs[0]["mean"] / runs[1]["mean"]))
    ns = runs[0]["mean"] / 2**24 * 1e9
    print("\nall 2001:db8::/104: %.2f ns a line (goal <= 10): %s" % (ns, "yes" if ns <= 10 else "no"))
path = os.path.join(results, "split6.json")
if os.path.exists(path):
    mean = {r["command"].split()[-1]: r["mean"] for r in json.load(open(path))["results"]}
    start = mean["32"]
    print()
    print("split 2001:db8::/32, ns a line to /dev/null (start-up taken off; goal <= 10):")
    for length, lines in (("48", 2**16), ("56", 2**24)):
        print("  into /%s: %d lines, %.1f ms, %.2f ns a line" % (
            length, lines, mean[length] * 1000, (mean[length] - start) / lines * 1e9))
PY

echo
echo "== peak memory (maximum resident set, /usr/bin/time -v)"
if [ -x /usr/bin/time ]; then
  peak() {
    local label="$1"
    shift
    local kb
    # A command may exit 1 on success (diff, grep): its status is not the point.
    kb=$( { /usr/bin/time -v "$@" >/dev/null || true; } 2>&1 | awk -F': ' '/Maximum resident/ {print $2}')
    printf '%-45s %8.1f MB\n' "$label" "$(echo "$kb / 1024" | bc -l)"
  }
  peak "all 10.0.0.0/8" "$quarvel" all 10.0.0.0/8
  peak "split 0.0.0.0/8 32" "$quarvel" split 0.0.0.0/8 32
  peak "summarize - (10^6 lines)" sh -c "$quarvel summarize - < consecutive.txt"
  peak "grep (10^5-entry set, 10^7-line log)" "$quarvel" grep set.txt log.txt
  peak "grep (10^5-entry mixed set, 2*10^6-line log)" "$quarvel" grep mixed-set.txt mixed-log.txt
  # One line of 1 GB with one address at its end, read from a pipe.
  peak "grep (one 1 GB line, from a pipe)" sh -c \
    "{ head -c 1000000000 /dev/zero | tr '\\0' x; echo ' 10.0.0.1'; } | $quarvel grep 10.0.0.0/8"
  peak "aggregate --count set.txt (the set alone)" "$quarvel" aggregate --count set.txt
  peak "aggregate random.txt (holds 10^6 entries)" "$quarvel" aggregate random.txt
  peak "split 2001:db8::/32 56 (2^24 lines)" "$quarvel" split 2001:db8::/32 56
  peak "aggregate random6.txt (holds 10^6 entries)" "$quarvel" aggregate random6.txt
  peak "aggregate --count random6.txt" "$quarvel" aggregate --count random6.txt
  peak "diff random6.txt random.txt (holds both)" "$quarvel" diff random6.txt random.txt
else
  echo "/usr/bin/time is not installed: skipped"
fi
