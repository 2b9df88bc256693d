#!/usr/bin/env python3
"""Run quarvel_bench with repetitions on one core and print the ratio table.

Every benchmark runs --repetitions times, the repetitions of all benchmarks
interleaved in a random order, so that a slow spell of the machine does not
land on one side of a ratio only. The first table shows the median time per
item of each, quarvel beside its baselines (glibc, Boost.Asio), the ratios
quarvel / baseline (median, and in brackets the interquartile range over
every pair of repetitions) and the goals they are held to; a second one nextNetwork
against the stepping model. A third holds the ratios between quarvel's own
cases (a /8 against a /30, odd spellings against ordinary ones), a fourth the
oversized texts, and the last the peak memory of a process that iterates a
whole /8.

    bench/compare.py [--binary build/release/bench/quarvel_bench] [--repetitions 5] [--cpu N]
"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

DEFAULT_BINARY = Path(__file__).resolve().parent.parent / "build/release/bench/quarvel_bench"

# (operation, quarvel benchmark, glibc benchmark, Boost.Asio benchmark, goals).
# Each goal is ("glibc", r) or ("asio", r): quarvel / that baseline <= r; or
# ("ns", n): quarvel <= n ns per item. A row without goals is shown for
# comparison only.
PAIR_OPERATIONS = ("network", "broadcast", "nextNetwork")
SUMMARIZE_SIZES = (1_000, 10_000, 100_000, 1_000_000, 10_000_000)

BASELINE_ROWS = [
    (f"{op} from values", f"{op}/quarvel", f"{op}/glibc", f"{op}/asio",
     [("glibc", 0.10), ("asio", 0.15)])
    for op in PAIR_OPERATIONS
] + [
    (f"{op} from texts (mkLogIp + mkSubnetMask)", f"{op}/texts/quarvel", f"{op}/glibc",
     f"{op}/asio", [("glibc", 0.25)])
    for op in PAIR_OPERATIONS
] + [
    ("mkLogIp (against inet_pton, make_address_v4)", "mkLogIp/quarvel", "mkLogIp/glibc",
     "mkLogIp/asio", [("glibc", 0.45)]),
    ("mkSubnetMask", "mkSubnetMask/quarvel", None, None, []),
    ("parseIpv4, strict (against inet_pton)", "parseIpv4/quarvel", "parseIpv4/glibc", None,
     [("glibc", 0.25)]),
    ("formatTo (against inet_ntop into a buffer)", "formatTo/quarvel", "formatTo/glibc", None,
     [("glibc", 0.1)]),
    ("toString (against inet_ntop into a std::string)", "toString/quarvel", "toString/glibc",
     None, [("glibc", 0.15)]),
    ("summarize, 8 batches of 1,000 (per address)", "summarize/quarvel", "summarize/glibc", None,
     [("glibc", 0.25)]),
] + [
    (f"summarize, {size:,} addresses (per address)", f"summarize/{size}/quarvel",
     f"summarize/{size}/glibc", None, [("glibc", 0.25)])
    for size in SUMMARIZE_SIZES
] + [
    ("allInSubnet /16 (per address; Asio: hosts())", "allInSubnet/16/quarvel",
     "allInSubnet/16/glibc", "allInSubnet/16/asio", []),
    ("allInSubnet /8 (per address; Asio: hosts())", "allInSubnet/8/quarvel",
     "allInSubnet/8/glibc", "allInSubnet/8/asio", [("ns", 2.5), ("asio", 0.015)]),
    ("readLogIp", "readLogIp/quarvel", "readLogIp/glibc", None, []),
] + [
    (f"network, {spelling} texts (against glibc on canonical texts)", f"network/{key}/quarvel",
     "network/glibc", None, [("glibc", 0.4)])
    for key, spelling in (("zeros", "five-digit zero-padded"), ("hex", "hex"),
                          ("blanks", "blank-padded"))
] + [
    ("showLogIp", "showLogIp/quarvel", "showLogIp/glibc", None, []),
    ("addOneLogIp", "addOneLogIp/quarvel", "addOneLogIp/glibc", None, []),
]

# (operation, quarvel benchmark, stepping benchmark): constant time against
# the literal walk, for comparison only.
STEPPING_ROWS = [
    (f"nextNetwork, whole /{bits}", f"nextNetwork/walk{bits}/quarvel",
     f"nextNetwork/walk{bits}/stepping")
    for bits in (24, 16, 8)
]

# (what, numerator, denominator, goal); goal ("within", r): r^-1 <= ratio <= r,
# ("at most", r): ratio <= r.
INTERNAL_ROWS = [
    ("nextNetwork: /8 ÷ /30", "nextNetwork/mask8/quarvel", "nextNetwork/mask30/quarvel",
     ("within", 1.5)),
    ("broadcast: /8 ÷ /30", "broadcast/mask8/quarvel", "broadcast/mask30/quarvel",
     ("within", 1.5)),
] + [
    (f"{op}: {spelling} ÷ ordinary", f"{op}/{key}/quarvel", f"{op}/quarvel", ("at most", 3.0))
    for op in PAIR_OPERATIONS + ("readLogIp",)
    for key, spelling in (("zeros", "five-digit zero padding"), ("hex", "hex"),
                          ("blanks", "blanks"))
]

MEMORY_GOAL_MB = 10.0
ITERATE_8 = "^allInSubnet/8/quarvel$"


def pinned(command, cpu):
    if cpu is None or shutil.which("taskset") is None:
        return command
    return ["taskset", "-c", str(cpu)] + command


def default_cpu():
    if not hasattr(os, "sched_getaffinity"):
        return None
    return max(os.sched_getaffinity(0))


def base_name(run_name):
    """The registered name, without the suffixes Google Benchmark adds for
    per-benchmark settings (/iterations:1, /min_time:..., /real_time)."""
    parts = [p for p in run_name.split("/")
             if not (p.startswith("iterations:") or p.startswith("min_time:")
                     or p.startswith("repeats:") or p in ("real_time", "manual_time"))]
    return "/".join(parts)


def run_benchmarks(binary, repetitions, min_time, bench_filter, cpu, interleave):
    command = [str(binary), f"--benchmark_repetitions={repetitions}",
               "--benchmark_format=json", f"--benchmark_min_time={min_time}"]
    if interleave:
        command.append("--benchmark_enable_random_interleaving=true")
    if bench_filter:
        command.append(f"--benchmark_filter={bench_filter}")
    command = pinned(command, cpu)
    print("running:", " ".join(command), file=sys.stderr, flush=True)
    output = subprocess.run(command, check=True, stdout=subprocess.PIPE, text=True).stdout
    return json.loads(output)


def medians_of(report):
    """The median ns per item (and bytes per second) of every benchmark."""
    samples = {}
    for run in report["benchmarks"]:
        if run.get("run_type") != "iteration":
            continue
        if run.get("error_occurred"):
            sys.exit(f"{run['run_name']}: {run.get('error_message', 'failed')}")
        entry = samples.setdefault(base_name(run["run_name"]), {"ns": [], "bytes": []})
        entry["ns"].append(1e9 / run["items_per_second"])
        if "bytes_per_second" in run:
            entry["bytes"].append(run["bytes_per_second"])
    medians = {}
    for name, entry in samples.items():
        medians[name] = {
            "ns": statistics.median(entry["ns"]),
            "bytes": statistics.median(entry["bytes"]) if entry["bytes"] else None,
            "runs": len(entry["ns"]),
            "samples": entry["ns"],
        }
    return medians


def peak_rss_mb(command):
    """Runs command to its end and returns its peak resident set in MB (10^6 bytes).

    GNU time measures a child it forks itself, so the figure is the benchmark's
    own. Without it, wait4 reports the child of this Python process, whose peak
    also counts the Python pages it had before exec: an upper bound only.
    """
    gnu_time = shutil.which("time", path="/usr/bin:/bin")
    if gnu_time:
        with tempfile.NamedTemporaryFile("r") as out:
            subprocess.run([gnu_time, "-f", "%M", "-o", out.name] + command, check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            kib = int(out.read().split()[-1])
        return kib * 1024 / 1e6, "GNU time"
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        sys.exit(f"{' '.join(command)} exited with {child.returncode}")
    return usage.ru_maxrss * 1024 / 1e6, "wait4, an upper bound"  # ru_maxrss is in KiB


def format_ns(ns, unit=""):
    """ns with a larger unit where it reads better; plain ns get `unit` appended."""
    if ns >= 1e6:
        return f"{ns / 1e6:,.1f} ms"
    if ns >= 1e4:
        return f"{ns / 1e3:,.1f} µs"
    return f"{ns:.1f}{unit}"


def format_ratio(ratio):
    if ratio is None:
        return "—"
    if ratio < 0.01:
        return f"1 / {1 / ratio:,.0f}"
    return f"{ratio:.3f}"


def ratio_spread(medians, ours, theirs):
    """The interquartile range of the ratio over every pair of repetitions:
    the repetitions of the two sides are interleaved at random, not paired."""
    ratios = [q / b for q in medians[ours]["samples"] for b in medians[theirs]["samples"]]
    if len(ratios) < 4:
        return ""
    quartiles = statistics.quantiles(ratios, n=4)
    return f" [{quartiles[0]:.3f}–{quartiles[2]:.3f}]"


def met(ok):
    return "yes" if ok else "**no**"


BASELINE_NAMES = {"glibc": "glibc", "asio": "Boost.Asio"}


def baseline_table(medians):
    lines = ["| operation | quarvel ns/item | glibc ns/item | quarvel / glibc "
             "| Boost.Asio ns/item | quarvel / Asio | goal | met? |",
             "|---|---:|---:|---:|---:|---:|---|---|"]
    for label, ours, glibc, asio, goals in BASELINE_ROWS:
        if ours not in medians:
            continue
        q = medians[ours]["ns"]
        baselines = {key: medians[name]["ns"] if name in medians else None
                     for key, name in (("glibc", glibc), ("asio", asio))}
        ratios = {key: q / b if b else None for key, b in baselines.items()}
        goal_texts, verdicts = [], []
        for kind, limit in goals:
            if kind == "ns":
                goal_texts.append(f"≤ {limit:g} ns")
                verdicts.append(met(q <= limit))
            else:
                goal_texts.append(f"≤ {limit:g} × {BASELINE_NAMES[kind]}")
                verdicts.append(met(ratios[kind] <= limit) if ratios[kind] is not None
                                else "not measured")
        cells = [label, format_ns(q)]
        names = {"glibc": glibc, "asio": asio}
        for key in ("glibc", "asio"):
            b = baselines[key]
            spread = ratio_spread(medians, ours, names[key]) if b else ""
            cells += [format_ns(b) if b else "—", format_ratio(ratios[key]) + spread]
        cells += ["; ".join(goal_texts) or "—", "; ".join(verdicts) or "—"]
        lines.append("| " + " | ".join(cells) + " |")
    return lines


def stepping_table(medians):
    lines = ["| operation | quarvel ns/call | stepping ns/call | quarvel / stepping |",
             "|---|---:|---:|---:|"]
    for label, ours, theirs in STEPPING_ROWS:
        if ours not in medians or theirs not in medians:
            continue
        q, b = medians[ours]["ns"], medians[theirs]["ns"]
        lines.append(f"| {label} | {format_ns(q)} | {format_ns(b)} | {format_ratio(q / b)} |")
    return lines


def internal_table(medians):
    lines = ["| ratio | ns/item | ÷ ns/item | ratio | goal | met? |",
             "|---|---:|---:|---:|---|---|"]
    for label, top, bottom, (kind, limit) in INTERNAL_ROWS:
        if top not in medians or bottom not in medians:
            continue
        t, b = medians[top]["ns"], medians[bottom]["ns"]
        ratio = t / b
        if kind == "within":
            ok = 1 / limit <= ratio <= limit
            goal_text = f"within {limit:g} ×"
        else:
            ok = ratio <= limit
            goal_text = f"≤ {limit:g} ×"
        lines.append(f"| {label} | {format_ns(t)} | {format_ns(b)} | {ratio:.2f} | {goal_text} "
                     f"| {met(ok)} |")
    return lines


def bad_input_table(medians):
    lines = ["| oversized text / operation | time per text | MB/s |", "|---|---:|---:|"]
    for name, entry in medians.items():
        if not name.startswith("badInput/"):
            continue
        rate = f"{entry['bytes'] / 1e6:,.0f}" if entry["bytes"] else "—"
        lines.append(f"| {name.removeprefix('badInput/')} | {format_ns(entry['ns'], ' ns')} "
                     f"| {rate} |")
    return lines if len(lines) > 2 else []


def machine():
    model = "unknown processor"
    try:
        for line in Path("/proc/cpuinfo").read_text().splitlines():
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    except OSError:
        pass
    return f"{model}, {os.cpu_count()} logical CPUs"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", type=Path, default=DEFAULT_BINARY)
    parser.add_argument("--repetitions", type=int, default=5)
    parser.add_argument("--min-time", type=float, default=0.5,
                        help="seconds per repetition of each benchmark (default 0.5)")
    parser.add_argument("--filter", default="", help="only the benchmarks matching this regex")
    parser.add_argument("--cpu", type=int, default=default_cpu(),
                        help="the CPU to pin to with taskset (default: the last one allowed)")
    parser.add_argument("--no-interleave", action="store_true",
                        help="run the repetitions of each benchmark back to back instead of "
                             "in a random order among all the others")
    parser.add_argument("--json", type=Path, help="also write the raw benchmark report here")
    parser.add_argument("--no-memory", action="store_true",
                        help="skip the peak-memory runs")
    parser.add_argument("--from-json", type=Path,
                        help="print the tables of a report written earlier with --json, "
                             "without timing anything again")
    args = parser.parse_args()
    if args.from_json:
        report = json.loads(args.from_json.read_text())
    else:
        if not args.binary.exists():
            sys.exit(f"{args.binary} not found: build the target quarvel_bench first")
        report = run_benchmarks(args.binary, args.repetitions, args.min_time, args.filter,
                                args.cpu, not args.no_interleave)
    if args.json:
        args.json.write_text(json.dumps(report, indent=1))
    medians = medians_of(report)

    if args.from_json:
        repetitions = max((run.get("repetitions", 1) for run in report["benchmarks"]), default=1)
        how = f"read from {args.from_json}; {repetitions} repetitions, medians."
    else:
        pin = (f"pinned to CPU {args.cpu}" if args.cpu is not None and shutil.which("taskset")
               else "not pinned")
        order = "back to back" if args.no_interleave else "interleaved at random"
        how = (f"{pin}; {args.repetitions} repetitions of ≥ {args.min_time:g} s each, "
               f"{order}, medians.")
    print(f"Machine: {machine()}; {how}")
    print()
    for table in (baseline_table(medians), stepping_table(medians), internal_table(medians),
                  bad_input_table(medians)):
        if len(table) > 2:
            print("\n".join(table))
            print()

    if not args.no_memory:
        iterate = pinned([str(args.binary), f"--benchmark_filter={ITERATE_8}",
                          "--benchmark_min_time=0.01"], args.cpu)
        idle = pinned([str(args.binary), "--benchmark_filter=^$"], args.cpu)
        peak, how = peak_rss_mb(iterate)
        floor, _ = peak_rss_mb(idle)
        print(f"| peak memory ({how}) | MB | goal | met? |")
        print("|---|---:|---|---|")
        print(f"| a process iterating a whole /8 (16,777,216 addresses) | {peak:.1f} "
              f"| < {MEMORY_GOAL_MB:g} MB | {met(peak < MEMORY_GOAL_MB)} |")
        print(f"| the same binary timing nothing (inputs and checks only) | {floor:.1f} | — | — |")

if __name__ == "__main__":
    main()
