#!/usr/bin/env python3
"""A/B of two quarvel_set_bench binaries (say main's build and this one's),
alternating on one core, and the set rows' ratios within each run.

    bench/set_ab.py MAIN_BINARY THIS_BINARY CPU ROUNDS [FILTER]

Each round runs both binaries (in turn, the order swapped every round) with
3 repetitions of at least 0.2 s, interleaved at random; the tables give
medians and quartiles of ns per item over every repetition, the ratio of
this to main, and the ratios of rows measured in the same run (IPv6 ÷
IPv4, batched ÷ one lookup), paired repetition by repetition.
"""

import json
import statistics
import subprocess
import sys

DEFAULT_FILTER = "^contains|^build|^unite|^intersect|^subtract|^complement"


def run(binary, cpu, filt, into):
    out = subprocess.run(["taskset", "-c", cpu, binary, f"--benchmark_filter={filt}",
                          "--benchmark_min_time=0.2", "--benchmark_repetitions=3",
                          "--benchmark_enable_random_interleaving=true",
                          "--benchmark_format=json"],
                         check=True, capture_output=True, text=True).stdout
    for r in json.loads(out)["benchmarks"]:
        if r.get("run_type") == "iteration" and "items_per_second" in r:
            into.setdefault(r["run_name"], []).append(1e9 / r["items_per_second"])


def quartiles(values):
    v = sorted(values)
    return v[len(v) // 4], statistics.median(v), v[(3 * len(v)) // 4]


def shown(values):
    if not values:
        return "—"
    low, mid, high = quartiles(values)
    return f"{mid:.2f} [{low:.2f}–{high:.2f}]"


def paired(samples, top, bottom):
    if top not in samples or bottom not in samples:
        return "—"
    low, mid, high = quartiles([a / b for a, b in zip(samples[top], samples[bottom])])
    return f"{mid:.3f} [{low:.3f}–{high:.3f}]"


def main():
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    main_binary, this_binary, cpu, rounds = sys.argv[1:5]
    filt = sys.argv[5] if len(sys.argv) > 5 else DEFAULT_FILTER
    samples = {"main": {}, "this": {}}
    for i in range(int(rounds)):
        order = [("main", main_binary), ("this", this_binary)]
        for tag, binary in order if i % 2 == 0 else reversed(order):
            run(binary, cpu, filt, samples[tag])
    print("| row | main ns | this ns | this ÷ main |")
    print("|---|---:|---:|---:|")
    for name in sorted(set(samples["main"]) | set(samples["this"])):
        a, b = samples["main"].get(name), samples["this"].get(name)
        ratio = f"{statistics.median(b) / statistics.median(a):.3f}" if a and b else "—"
        print(f"| {name} | {shown(a)} | {shown(b)} | {ratio} |")
    print()
    print("| ratio within a run | main | this |")
    print("|---|---:|---:|")
    for what, top, bottom in [
            ("contains6 ÷ contains", "contains6/quarvel", "contains/quarvel"),
            ("contains6 index ÷ contains index", "contains6/index/quarvel",
             "contains/index/quarvel"),
            ("containsEach ÷ index contains", "contains/each/quarvel", "contains/index/quarvel"),
            ("containsEach6 ÷ containsEach", "contains6/each/quarvel", "contains/each/quarvel")]:
        print(f"| {what} | {paired(samples['main'], top, bottom)} |"
              f" {paired(samples['this'], top, bottom)} |")


if __name__ == "__main__":
    main()
