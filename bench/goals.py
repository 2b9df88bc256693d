#!/usr/bin/env python3
"""Measure the speed goals of the library and the calculator in one run and print them as one table.

Four sources, each run once, pinned to one CPU, each beside a baseline in
the same run:

- quarvel_bench (parseIpv4, mkLogIp, network / broadcast / nextNetwork from
  values and from texts, summarize, the /8 iteration, the odd spellings),
  beside glibc and Boost.Asio, through bench/compare.py's runner: every
  repetition of every benchmark interleaved at random;
- quarvel_set_bench (one index lookup, the batched containsEach, the build
  from 10^7 entries), beside std::upper_bound and std::sort, the same way;
- `quarvel grep` against `grepcidr -f` under hyperfine, on bench/peers.sh's
  10^5-block set and 10^7-line log, made in a temporary folder by
  peers.sh's own generator with its seed (about a minute) and removed at
  the end. Both programs' selected lines are compared before timing;
- ipv6_bench (parseIpv6 and formatTo beside glibc's inet_pton and
  inet_ntop, and Go's net/netip when `go` is on PATH) and
  quarvel_set_bench's IPv6 rows (the build from 10^6 blocks, contains on
  10^6 intervals beside the IPv4 set of the same size).

It builds nothing: it takes the binaries of build/release, or the paths
given. It prints a Markdown table: row, goal, median figure with its
interquartile range in brackets, met or not; then the command line, the
machine, its load average at the start and at the end, and how long each
source took. A figure is met when its median is within the goal.

    bench/goals.py [--cpu N] [--quick] [--json DIR | --from-json DIR]

--quick runs every row briefly (2 repetitions of 0.01 s; the generator's
loops cut to 1,000 turns, so a log of 10^5 lines and a set of 10^3
blocks): a smoke run, whose figures are not the goals' measurements.
"""

import argparse
import hashlib
import json
import os
import re
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import compare  # noqa: E402  (bench/compare.py, beside this file)

ROOT = Path(__file__).resolve().parent.parent
PEERS = ROOT / "bench/peers.sh"
DEFAULT_BENCH = ROOT / "build/release/bench/quarvel_bench"
DEFAULT_SET_BENCH = ROOT / "build/release/bench/quarvel_set_bench"
DEFAULT_QUARVEL = ROOT / "build/release/tools/quarvel"
DEFAULT_IPV6_BENCH = ROOT / "build/release/bench/ipv6_bench"

SOURCES = ("quad", "set", "grep", "ipv6")

# The rows of quarvel_bench: (row, quarvel benchmark, goal kind). The
# baseline and the goal's limit are compare.py's for that benchmark, so the
# two scripts cannot hold different goals.
QUAD_ROWS = [
    ("parseIpv4 strict ÷ inet_pton", "parseIpv4/quarvel", "glibc"),
] + [
    (f"{op} from values ÷ glibc", f"{op}/quarvel", "glibc")
    for op in compare.PAIR_OPERATIONS
] + [
    (f"{op} from texts (mkLogIp + mkSubnetMask) ÷ glibc", f"{op}/texts/quarvel", "glibc")
    for op in compare.PAIR_OPERATIONS
] + [
    ("mkLogIp ÷ inet_pton", "mkLogIp/quarvel", "glibc"),
] + [
    (f"summarize ÷ glibc, {size:,} addresses", f"summarize/{size}/quarvel", "glibc")
    for size in compare.SUMMARIZE_SIZES
] + [
    ("/8 iteration, per address", "allInSubnet/8/quarvel", "ns"),
    ("/8 iteration ÷ Boost.Asio hosts()", "allInSubnet/8/quarvel", "asio"),
] + [
    (f"network on {spelling} texts ÷ glibc on canonical texts", f"network/{key}/quarvel", "glibc")
    for key, spelling in (("zeros", "five-digit zero-padded"), ("hex", "hex"),
                          ("blanks", "blank-padded"))
]

# The rows of quarvel_set_bench: (row, benchmark, goal in ns per item,
# baseline benchmark, the baseline's name). 52 ns is half the 104 ns the
# index took when these goals were set.
SET_ROWS = [
    ("AddressSetIndex, one lookup, 10^6 intervals", "contains/index/quarvel", 52.0,
     "contains/upper_bound", "std::upper_bound"),
    ("containsEach (batched), 10^6 intervals, per address", "contains/each/quarvel", 30.0,
     "contains/upper_bound", "std::upper_bound"),
    ("AddressSet build from 10^7 entries, per entry", "build/10M/quarvel", 20.0,
     "build/10M/std_sort", "std::sort and the sweep"),
]

# The IPv6 rows: (row, ours, baseline, limit of ours ÷ baseline); the
# benchmarks of ipv6_bench, then those of quarvel_set_bench.
IPV6_RATIO_ROWS = [
    ("parseIpv6 ÷ inet_pton(AF_INET6)", "parseIpv6/quarvel", "parseIpv6/glibc_inet_pton", 0.5),
    ("formatTo(Ipv6) ÷ inet_ntop(AF_INET6)", "formatIpv6/quarvel", "formatIpv6/glibc_inet_ntop",
     0.2),
    ("IPv6 set contains ÷ IPv4 set contains, 10^6 intervals", "contains6/quarvel",
     "contains/quarvel", 2.0),
]
IPV6_BUILD_ROW = ("IPv6 set build from 10^6 random blocks, per entry", "build6/quarvel", 80.0)
IPV6_SET_NAMES = ["contains6/quarvel", "contains/quarvel", "build6/quarvel"]
# What ipv6_bench prints of Go's net/netip after its benchmarks.
GO_PARSE = re.compile(r"quarvel / Go netip\.ParseAddr = ([0-9.]+) .*Go ([0-9.]+) ns")

GREP_GOAL = 0.1
QUICK_TURNS = 1000


def quad_goal(benchmark, kind):
    """(baseline benchmark or None, limit) of compare.py's goal of this kind."""
    for _, ours, glibc, asio, goals in compare.BASELINE_ROWS:
        if ours != benchmark:
            continue
        for goal_kind, limit in goals:
            if goal_kind == kind:
                return {"glibc": glibc, "asio": asio, "ns": None}[kind], limit
    sys.exit(f"goals.py: compare.py has no {kind} goal for {benchmark}")


def exact_filter(names):
    return "^(" + "|".join(re.escape(n) for n in sorted(set(names))) + ")$"


def quad_names():
    names = []
    for _, ours, kind in QUAD_ROWS:
        baseline, _ = quad_goal(ours, kind)
        names += [ours] + ([baseline] if baseline else [])
    return names


def set_names():
    return [n for _, ours, _, base, _ in SET_ROWS for n in (ours, base)]


# ---- the grep data and its run -----------------------------------------------

def peers_generator():
    """The Python source peers.sh feeds its first `python3 - <<'PY'`: the one
    that writes set.txt and log.txt, from its fixed seed."""
    lines = PEERS.read_text().splitlines()
    try:
        start = lines.index("python3 - <<'PY'") + 1
        end = lines.index("PY", start)
    except ValueError:
        sys.exit(f"goals.py: no python3 heredoc in {PEERS}")
    source = "\n".join(lines[start:end]) + "\n"
    if "set.txt" not in source or "log.txt" not in source:
        sys.exit(f"goals.py: the first generator of {PEERS} no longer writes set.txt and log.txt")
    return source


def make_grep_data(folder, cpu, quick):
    source = peers_generator()
    if quick:
        # Every loop of the generator stops after QUICK_TURNS turns: the same
        # shapes from the same seed, at a hundredth of the log.
        source = f"range = lambda *a, _r=range: _r(*a)[:{QUICK_TURNS}]\n" + source
    started = time.monotonic()
    subprocess.run(compare.pinned([sys.executable, "-"], cpu), input=source, text=True,
                   cwd=folder, check=True)
    return time.monotonic() - started


def selected_lines(command, cwd):
    """(SHA-256, line count) of what command writes; exit 0 or 1 (grep's "none")."""
    digest, count = hashlib.sha256(), 0
    with subprocess.Popen(command, cwd=cwd, stdout=subprocess.PIPE) as child:
        for block in iter(lambda: child.stdout.read(1 << 20), b""):
            digest.update(block)
            count += block.count(b"\n")
    if child.returncode not in (0, 1):
        sys.exit(f"goals.py: {' '.join(command)} exited with {child.returncode}")
    return digest.hexdigest(), count


def run_grep(quarvel, grepcidr, folder, cpu, runs):
    ours = [str(quarvel), "grep", "set.txt", "log.txt"]
    theirs = [grepcidr, "-f", "set.txt", "log.txt"]
    # The check doubles as the warmup: both files are in the page cache after it.
    mine, other = selected_lines(ours, folder), selected_lines(theirs, folder)
    if mine != other:
        sys.exit(f"goals.py: quarvel grep selected {mine[1]} lines, grepcidr {other[1]}, "
                 "or different ones")
    if mine[1] == 0:
        sys.exit("goals.py: neither grep selected a line: the data is not what it should be")
    report = Path(folder) / "hyperfine.json"
    command = compare.pinned(["hyperfine", "-N", "--warmup", "0", "--runs", str(runs),
                              "--output=null", "--style", "basic", "--export-json",
                              str(report), shlex.join(ours), shlex.join(theirs)], cpu)
    print("running:", " ".join(command), file=sys.stderr, flush=True)
    subprocess.run(command, cwd=folder, check=True, stdout=sys.stderr)
    result = json.loads(report.read_text())
    result["selected_lines"] = mine[1]
    result["log_lines"], result["set_lines"] = (line_count(Path(folder) / name)
                                                for name in ("log.txt", "set.txt"))
    return result


def run_ipv6(binary, set_bench, repetitions, min_time, cpu):
    """ipv6_bench's report (JSON through a file, as the binary prints Go's
    figures on its standard output) and quarvel_set_bench's IPv6 rows."""
    with tempfile.TemporaryDirectory(prefix="quarvel-goals-ipv6-") as folder:
        out = Path(folder) / "ipv6.json"
        command = compare.pinned([str(binary), f"--benchmark_repetitions={repetitions}",
                                  f"--benchmark_min_time={min_time}",
                                  "--benchmark_enable_random_interleaving=true",
                                  f"--benchmark_out={out}", "--benchmark_out_format=json"], cpu)
        print("running:", " ".join(command), file=sys.stderr, flush=True)
        printed = subprocess.run(command, check=True, stdout=subprocess.PIPE, text=True).stdout
        report = json.loads(out.read_text())
    go = GO_PARSE.search(printed)
    report["go_parse"] = {"ratio": float(go.group(1)), "ns": float(go.group(2))} if go else None
    report["set"] = compare.run_benchmarks(set_bench, repetitions, min_time,
                                           exact_filter(IPV6_SET_NAMES), cpu, True)
    return report


def line_count(path):
    with open(path, "rb") as f:
        return sum(block.count(b"\n") for block in iter(lambda: f.read(1 << 20), b""))


# ---- the table ---------------------------------------------------------------

def ns_text(ns):
    return f"{ns:.2f}" if ns < 10 else f"{ns:.1f}"


def ns_spread(samples):
    if len(samples) < 2:
        return ""
    # Inclusive: with few samples the default method reaches past the data.
    low, _, high = statistics.quantiles(samples, n=4, method="inclusive")
    return f" [{ns_text(low)}–{ns_text(high)}]"


def ratio_text(ratio):
    return f"{ratio:.3f}" if ratio >= 0.01 else f"{ratio:.4f}"


def verdict(ok):
    return compare.met(ok)


def quad_rows(medians):
    rows = []
    for label, ours, kind in QUAD_ROWS:
        baseline, limit = quad_goal(ours, kind)
        if ours not in medians or (baseline and baseline not in medians):
            rows.append((label, f"≤ {limit:g}" + (" ns" if kind == "ns" else ""),
                         "not measured", "—"))
            continue
        q = medians[ours]
        if kind == "ns":
            figure = f"{ns_text(q['ns'])} ns{ns_spread(q['samples'])}"
            rows.append((label, f"≤ {limit:g} ns", figure, verdict(q["ns"] <= limit)))
            continue
        b = medians[baseline]
        ratio = q["ns"] / b["ns"]
        figure = (f"{ratio_text(ratio)}{compare.ratio_spread(medians, ours, baseline)} "
                  f"({q['ns']:.1f} ÷ {b['ns']:.1f} ns)")
        rows.append((label, f"≤ {limit:g}", figure, verdict(ratio <= limit)))
    return rows


def set_rows(medians):
    rows = []
    for label, ours, limit, baseline, baseline_name in SET_ROWS:
        if ours not in medians or baseline not in medians:
            rows.append((label, f"≤ {limit:g} ns", "not measured", "—"))
            continue
        q, b = medians[ours], medians[baseline]
        figure = (f"{ns_text(q['ns'])} ns{ns_spread(q['samples'])}; "
                  f"{ratio_text(q['ns'] / b['ns'])}{compare.ratio_spread(medians, ours, baseline)}"
                  f" × {baseline_name} ({b['ns']:.1f} ns)")
        rows.append((label, f"≤ {limit:g} ns", figure, verdict(q["ns"] <= limit)))
    return rows


def grep_rows(report):
    results = report["results"]
    times = {"quarvel": results[0]["times"], "grepcidr": results[1]["times"]}
    medians = {name: {"ns": statistics.median(t), "samples": t} for name, t in times.items()}
    q, g = medians["quarvel"]["ns"], medians["grepcidr"]["ns"]
    ratio = q / g
    figure = (f"{ratio_text(ratio)}{compare.ratio_spread(medians, 'quarvel', 'grepcidr')} "
              f"({q:.3f} s ÷ {g:.3f} s; {report['selected_lines']:,} lines selected)")
    label = (f"`quarvel grep`, {report['log_lines']:,}-line log, {report['set_lines']:,}-block "
             "set ÷ grepcidr")
    return [(label, f"≤ {GREP_GOAL:g}", figure, verdict(ratio <= GREP_GOAL))]


def ipv6_rows(report):
    medians = compare.medians_of(report)
    medians.update(compare.medians_of(report["set"]))
    rows = []
    for label, ours, baseline, limit in IPV6_RATIO_ROWS:
        if ours not in medians or baseline not in medians:
            rows.append((label, f"≤ {limit:g}", "not measured", "—"))
            continue
        q, b = medians[ours], medians[baseline]
        ratio = q["ns"] / b["ns"]
        figure = (f"{ratio_text(ratio)}{compare.ratio_spread(medians, ours, baseline)} "
                  f"({q['ns']:.1f} ÷ {b['ns']:.1f} ns)")
        rows.append((label, f"≤ {limit:g}", figure, verdict(ratio <= limit)))
    go = report.get("go_parse")
    label = "parseIpv6 ÷ Go's netip.ParseAddr (one run of Go's own timing)"
    if go is None:
        rows.append((label, "≤ 0.5", "skipped: go is not on PATH or failed", "—"))
    else:
        rows.append((label, "≤ 0.5", f"{ratio_text(go['ratio'])} (Go {go['ns']:.1f} ns)",
                     verdict(go["ratio"] <= 0.5)))
    label, ours, limit = IPV6_BUILD_ROW
    if ours not in medians:
        rows.append((label, f"≤ {limit:g} ns", "not measured", "—"))
    else:
        q = medians[ours]
        rows.append((label, f"≤ {limit:g} ns", f"{ns_text(q['ns'])} ns{ns_spread(q['samples'])}",
                     verdict(q["ns"] <= limit)))
    return rows


def vector_units():
    """What the kernels dispatched at run time may use here."""
    try:
        flags = next(line for line in Path("/proc/cpuinfo").read_text().splitlines()
                     if line.startswith("flags")).split()
    except (OSError, StopIteration):
        return "its vector units unknown"
    have = [name for name, flag in (("AVX-512 BW", "avx512bw"), ("AVX2", "avx2"),
                                    ("SSSE3", "ssse3")) if flag in flags]
    return "with " + ", ".join(have) if have else "without SSSE3"


def load_text(load):
    return ", ".join(f"{x:.2f}" for x in load)


def print_table(reports, meta):
    """Prints the table and the run's facts; returns how many rows went unmeasured."""
    rows = []
    if "quad" in reports:
        rows += quad_rows(compare.medians_of(reports["quad"]))
    if "set" in reports:
        rows += set_rows(compare.medians_of(reports["set"]))
    if "grep" in reports:
        rows += grep_rows(reports["grep"])
    if "ipv6" in reports:
        rows += ipv6_rows(reports["ipv6"])
    if meta["quick"]:
        print("**A quick run (--quick): a smoke test of the command; these figures do not "
              "measure the goals.**")
        print()
    print("| row | goal | figure [interquartile range] | met? |")
    print("|---|---|---|---|")
    for row in rows:
        print("| " + " | ".join(row) + " |")
    print()
    print(f"Command: `{meta['command']}`")
    print()
    if meta.get("binaries"):
        print("Binaries: " + ", ".join(f"`{path}`" for path in meta["binaries"]) + ".")
        print()
    units = f", {meta['vector_units']}" if "vector_units" in meta else ""
    pin = "not pinned" if meta["cpu"] is None else f"pinned to CPU {meta['cpu']}"
    print(f"Machine: {meta['machine']}{units}; {pin}. Load average (1, 5, 15 minutes): "
          f"{load_text(meta['load_start'])} at the start, {load_text(meta['load_end'])} at "
          "the end.")
    print()
    how = []
    if "quad" in reports or "set" in reports or "ipv6" in reports:
        how.append(f"the benchmark binaries: {meta['repetitions']} repetitions of "
                   f"≥ {meta['min_time']:g} s each, interleaved at random, medians; a ratio's "
                   "range is over every pair of repetitions")
    if "grep" in reports:
        how.append(f"grep: hyperfine, {meta['grep_runs']} runs of each after one checking run, "
                   "medians")
    print("; ".join(how) + ".")
    print()
    took = ", ".join(f"{name} {seconds:.0f} s" for name, seconds in meta["seconds"].items())
    print(f"Took: {took}; {meta['total_seconds']:.0f} s in all.")
    return sum(1 for row in rows if row[2] == "not measured")


# ---- the run -----------------------------------------------------------------

def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cpu", type=int, default=compare.default_cpu(),
                        help="the CPU to pin every run to (default: the last one allowed)")
    parser.add_argument("--quick", action="store_true",
                        help="every row briefly, on a hundredth of the grep data: a smoke run")
    parser.add_argument("--bench", type=Path, default=DEFAULT_BENCH, help="quarvel_bench")
    parser.add_argument("--set-bench", type=Path, default=DEFAULT_SET_BENCH,
                        help="quarvel_set_bench")
    parser.add_argument("--quarvel", type=Path, default=DEFAULT_QUARVEL,
                        help="the calculator, for the grep row")
    parser.add_argument("--grepcidr", default="grepcidr", help="grepcidr, the grep row's baseline")
    parser.add_argument("--ipv6-bench", type=Path, default=DEFAULT_IPV6_BENCH, help="ipv6_bench")
    parser.add_argument("--repetitions", type=int,
                        help="repetitions of each benchmark (default 9; --quick 2)")
    parser.add_argument("--min-time", type=float,
                        help="seconds per repetition (default 0.3; --quick 0.01)")
    parser.add_argument("--grep-runs", type=int, help="hyperfine runs of each (default 7; "
                        "--quick 3)")
    parser.add_argument("--only", default=",".join(SOURCES),
                        help="the sources to run, of " + ",".join(SOURCES) + " (default all)")
    parser.add_argument("--json", type=Path,
                        help="also keep the raw reports (and the run's facts) in this folder")
    parser.add_argument("--from-json", type=Path,
                        help="print the table of a folder written by --json, timing nothing")
    args = parser.parse_args()

    if args.from_json:
        meta = json.loads((args.from_json / "goals.json").read_text())
        reports = {name: json.loads((args.from_json / f"{name}.json").read_text())
                   for name in SOURCES if (args.from_json / f"{name}.json").exists()}
        sys.exit(1 if print_table(reports, meta) else 0)

    only = [s for s in args.only.split(",") if s]
    unknown = set(only) - set(SOURCES)
    if unknown:
        sys.exit(f"goals.py: no source {', '.join(sorted(unknown))}; the sources are "
                 + ", ".join(SOURCES))
    repetitions = args.repetitions or (2 if args.quick else 9)
    min_time = args.min_time or (0.01 if args.quick else 0.3)
    grep_runs = args.grep_runs or (3 if args.quick else 7)
    programs = [path for source, path in (("quad", args.bench), ("set", args.set_bench),
                                          ("grep", args.quarvel), ("ipv6", args.ipv6_bench),
                                          ("ipv6", args.set_bench)) if source in only]
    programs = list(dict.fromkeys(programs))
    # Every missing program is named before anything runs.
    missing = [str(path) for path in programs if not path.exists()]
    if "grep" in only:
        missing += [tool for tool in (args.grepcidr, "hyperfine") if shutil.which(tool) is None]
    if missing:
        sys.exit("goals.py: not found: " + ", ".join(missing) + " (build the release preset "
                 "with -DQUARVEL_BUILD_BENCHMARKS=ON, or give the paths)")

    meta = {
        "command": shlex.join(["python3", os.path.relpath(__file__)] + sys.argv[1:]),
        "machine": compare.machine(), "vector_units": vector_units(), "cpu": args.cpu,
        "quick": args.quick,
        "binaries": [str(path.resolve()) for path in programs]
                    + ([shutil.which(args.grepcidr)] if "grep" in only else []),
        "repetitions": repetitions, "min_time": min_time, "grep_runs": grep_runs,
        "load_start": os.getloadavg(), "seconds": {},
    }
    started = time.monotonic()
    reports = {}
    if "quad" in only:
        t = time.monotonic()
        reports["quad"] = compare.run_benchmarks(args.bench, repetitions, min_time,
                                                 exact_filter(quad_names()), args.cpu, True)
        meta["seconds"]["quarvel_bench"] = time.monotonic() - t
    if "set" in only:
        t = time.monotonic()
        reports["set"] = compare.run_benchmarks(args.set_bench, repetitions, min_time,
                                                exact_filter(set_names()), args.cpu, True)
        meta["seconds"]["quarvel_set_bench"] = time.monotonic() - t
    if "grep" in only:
        with tempfile.TemporaryDirectory(prefix="quarvel-goals-") as folder:
            print(f"goals.py: making peers.sh's grep data in {folder}", file=sys.stderr,
                  flush=True)
            meta["seconds"]["the grep data"] = make_grep_data(folder, args.cpu, args.quick)
            t = time.monotonic()
            reports["grep"] = run_grep(args.quarvel.resolve(), args.grepcidr, folder, args.cpu,
                                       grep_runs)
            meta["seconds"]["grep"] = time.monotonic() - t
    if "ipv6" in only:
        t = time.monotonic()
        reports["ipv6"] = run_ipv6(args.ipv6_bench, args.set_bench, repetitions, min_time,
                                   args.cpu)
        meta["seconds"]["the IPv6 rows"] = time.monotonic() - t
    meta["load_end"] = os.getloadavg()
    meta["total_seconds"] = time.monotonic() - started

    if args.json:
        args.json.mkdir(parents=True, exist_ok=True)
        for name, report in reports.items():
            (args.json / f"{name}.json").write_text(json.dumps(report, indent=1))
        (args.json / "goals.json").write_text(json.dumps(meta, indent=1))
    # A benchmark renamed or left out of a binary fails the run, not only its row.
    if print_table(reports, meta):
        sys.exit("goals.py: some rows were not measured (a benchmark missing from its binary)")


if __name__ == "__main__":
    main()
