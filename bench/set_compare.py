#!/usr/bin/env python3
"""Run quarvel_set_bench on one core and print its ratio table, then time
quarvel_set_collapse beside Python's ipaddress.collapse_addresses on the
same million entries, as two processes side by side.

    bench/set_compare.py [--build build/release] [--repetitions 5] [--cpu 10]

The collapse run writes the entries (random addresses and blocks /24 to /32,
a quarter of them blocks, some with host bits set) to a temporary file; each
process reads it, builds the fewest blocks and writes them out, and the two
outputs must be equal.
"""

import argparse
import json
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent

# (operation, quarvel benchmark, baseline benchmark, goal). A goal is
# ("ratio", r): quarvel / baseline <= r; ("ns", n): quarvel <= n ns per item.
ROWS = [
    ("parseIpv4 strict", "parseIpv4/quarvel", "parseIpv4/inet_pton", ("ratio", 0.3)),
    ("formatTo", "formatTo/quarvel", "formatTo/inet_ntop", ("ratio", 0.1)),
    ("toString", "toString/quarvel", "toString/inet_ntop", ("ratio", 0.15)),
    ("build 10^6 entries (per entry)", "build/quarvel", "build/std_sort", ("ns", 60.0)),
    ("  sort+sweep by radix (per entry)", "build/radix", "build/std_sort", None),
    ("contains, 10^6 intervals", "contains/quarvel", "contains/upper_bound", ("ns", 30.0)),
    ("contains by AddressSetIndex, 10^6 intervals", "contains/index/quarvel",
     "contains/upper_bound", ("ns", 30.0)),
    ("contains, 10^4 intervals (in cache)", "contains/small/quarvel", "contains/upper_bound",
     None),
    ("unite (per input interval)", "unite/quarvel", None, ("ns", 10.0)),
    ("intersect (per input interval)", "intersect/quarvel", None, ("ns", 10.0)),
    ("subtract (per input interval)", "subtract/quarvel", None, ("ns", 10.0)),
    ("complement (per interval)", "complement/quarvel", None, None),
]

PYTHON_COLLAPSE = r"""
import ipaddress, sys, time
start = time.perf_counter()
with open(sys.argv[1]) as f:
    nets = [ipaddress.ip_network(line.strip(), strict=False) for line in f if line.strip()]
parsed = time.perf_counter()
blocks = list(ipaddress.collapse_addresses(nets))
collapsed = time.perf_counter()
with open(sys.argv[2], "w") as out:
    out.write("".join(f"{b}\n" for b in blocks))
print(f"{parsed - start:.3f} {collapsed - parsed:.3f}", file=sys.stderr)
"""


def pinned(command, cpu):
    if cpu is None or shutil.which("taskset") is None:
        return command
    return ["taskset", "-c", str(cpu)] + command


def bench_medians(binary, repetitions, cpu):
    command = pinned([str(binary), f"--benchmark_repetitions={repetitions}",
                      "--benchmark_format=json"], cpu)
    print("running:", " ".join(command), file=sys.stderr, flush=True)
    report = json.loads(subprocess.run(command, check=True, stdout=subprocess.PIPE,
                                       text=True).stdout)
    samples = {}
    counters = {}
    for run in report["benchmarks"]:
        if run.get("run_type") != "iteration":
            continue
        name = run["run_name"]
        samples.setdefault(name, []).append(1e9 / run["items_per_second"])
        if "bytes_per_interval" in run:
            counters.setdefault(name, []).append(run["bytes_per_interval"])
    return ({name: statistics.median(v) for name, v in samples.items()},
            {name: statistics.median(v) for name, v in counters.items()})


def verdict(value, goal):
    if goal is None:
        return ""
    kind, limit = goal
    ok = value <= limit
    unit = "×" if kind == "ratio" else " ns"
    return f"≤ {limit}{unit} {'met' if ok else 'MISSED'}"


def print_table(medians, counters):
    print("| operation | quarvel ns | baseline | baseline ns | ratio | goal |")
    print("|---|---:|---|---:|---:|---|")
    for what, mine, base, goal in ROWS:
        ns = medians[mine]
        if base is None:
            print(f"| {what} | {ns:.2f} | | | | {verdict(ns, goal)} |")
            continue
        base_ns = medians[base]
        ratio = ns / base_ns
        measured = ratio if goal and goal[0] == "ratio" else ns
        print(f"| {what} | {ns:.2f} | {base.split('/')[1]} | {base_ns:.2f} | {ratio:.3f} |"
              f" {verdict(measured, goal)} |")
    for name, value in counters.items():
        print(f"| memory ({name}) | {value:.2f} bytes per interval | | | | 8 |")


def write_entries(path, count, seed):
    rng = random.Random(seed)
    with open(path, "w") as out:
        for i in range(count):
            value = rng.getrandbits(32)
            text = ".".join(str((value >> s) & 255) for s in (24, 16, 8, 0))
            if i % 4 == 0:
                out.write(f"{text}/{rng.randint(24, 32)}\n")  # host bits set as often as not
            else:
                out.write(text + "\n")


def timed(command):
    start = time.perf_counter()
    result = subprocess.run(command, check=True, stderr=subprocess.PIPE, text=True)
    return time.perf_counter() - start, result.stderr.strip()


def collapse_side_by_side(build, cpu, count, runs):
    tool = build / "bench" / "quarvel_set_collapse"
    with tempfile.TemporaryDirectory() as tmp:
        entries = Path(tmp) / "entries.txt"
        write_entries(entries, count, 20261221)
        mine_out = Path(tmp) / "quarvel.txt"
        python_out = Path(tmp) / "python.txt"
        script = Path(tmp) / "collapse.py"
        script.write_text(PYTHON_COLLAPSE)
        mine_times, python_times, python_phases = [], [], []
        for _ in range(runs):
            seconds, _ = timed(pinned([str(tool), str(entries), str(mine_out)], cpu))
            mine_times.append(seconds)
            seconds, phases = timed(pinned([sys.executable, str(script), str(entries),
                                            str(python_out)], cpu))
            python_times.append(seconds)
            python_phases.append(tuple(float(x) for x in phases.split()))
        if mine_out.read_text() != python_out.read_text():
            sys.exit("quarvel_set_collapse and collapse_addresses disagree")
        blocks = len(mine_out.read_text().splitlines())
    mine = statistics.median(mine_times)
    python = statistics.median(python_times)
    parse = statistics.median(p[0] for p in python_phases)
    collapse = statistics.median(p[1] for p in python_phases)
    print()
    print(f"collapse of {count} entries to {blocks} blocks, median of {runs} runs, "
          f"whole processes (read, parse, build, write):")
    print("| process | seconds | ns per entry |")
    print("|---|---:|---:|")
    print(f"| quarvel_set_collapse | {mine:.3f} | {mine / count * 1e9:.0f} |")
    print(f"| python3 ipaddress (parse {parse:.2f} s + collapse_addresses {collapse:.2f} s) |"
          f" {python:.3f} | {python / count * 1e9:.0f} |")
    ratio = mine / python
    print(f"ratio quarvel / python: {ratio:.4f} (goal ≤ 0.15 {'met' if ratio <= 0.15 else 'MISSED'})")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", type=Path, default=ROOT / "build/release")
    parser.add_argument("--repetitions", type=int, default=5)
    parser.add_argument("--cpu", type=int, default=None,
                        help="the CPU to pin to with taskset (default: the last one allowed)")
    parser.add_argument("--entries", type=int, default=1000000)
    parser.add_argument("--collapse-runs", type=int, default=3)
    args = parser.parse_args()
    cpu = args.cpu if args.cpu is not None else max(os.sched_getaffinity(0))
    medians, counters = bench_medians(args.build / "bench" / "quarvel_set_bench",
                                      args.repetitions, cpu)
    print(f"quarvel_set_bench, median of {args.repetitions} repetitions, pinned to CPU {cpu}:")
    print_table(medians, counters)
    collapse_side_by_side(args.build, cpu, args.entries, args.collapse_runs)


if __name__ == "__main__":
    main()
