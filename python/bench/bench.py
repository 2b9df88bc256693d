#!/usr/bin/env python3
"""Speed of the Python module beside ipaddress, netaddr and py-radix.

Every figure is a ratio of two times measured in this one run on one core
(the process pins itself to the first CPU it may use): quarvel's time over
the baseline's, so below 1 means quarvel is faster. The inputs are random
with fixed seeds. --scale shrinks every size (0.01 for a smoke run); --check
exits 1 when a ratio misses its target.

    taskset -c 2 /usr/bin/python3 python/bench/bench.py [--only contains]
"""

from __future__ import annotations

import argparse
import array
import bisect
import ipaddress
import os
import pathlib
import random
import subprocess
import sys
import tempfile
import time
from typing import Callable, List, Optional, Tuple

import quarvel


def seconds(job: Callable[[], object], repeats: int) -> float:
    best = float("inf")
    for _ in range(repeats):
        start = time.perf_counter()
        job()
        best = min(best, time.perf_counter() - start)
    return best


def shown(t: float) -> str:
    return f"{t:>9.4f}s" if t >= 0.001 else f"{t * 1e6:>8.2f}us"


def random_blocks(rng: random.Random, n: int) -> List[str]:
    out = []
    for _ in range(n):
        length = rng.randint(16, 32)
        value = rng.getrandbits(32) & (0xFFFFFFFF << (32 - length)) & 0xFFFFFFFF
        out.append(f"{value >> 24}.{value >> 16 & 255}.{value >> 8 & 255}.{value & 255}/{length}")
    return out


def address_text(value: int) -> str:
    return f"{value >> 24}.{value >> 16 & 255}.{value >> 8 & 255}.{value & 255}"


Row = Tuple[str, str, float, float, float]  # job, baseline, quarvel s, baseline s, target


def collapse_rows(rng: random.Random, blocks: List[str], million: int, rows: List[Row]) -> None:
    import netaddr

    q = seconds(lambda: quarvel.collapse(blocks), 3)
    want = quarvel.collapse(blocks)
    start = time.perf_counter()
    got = [str(n) for n in ipaddress.collapse_addresses([ipaddress.IPv4Network(b) for b in blocks])]
    base = time.perf_counter() - start
    assert got == want, "collapse differs from ipaddress"
    rows.append((f"collapse {million} blocks", "ipaddress.collapse_addresses", q, base, 0.01))
    start = time.perf_counter()
    merged = [str(n) for n in netaddr.cidr_merge(blocks)]
    base = time.perf_counter() - start
    assert merged == want, "collapse differs from netaddr"
    rows.append((f"collapse {million} blocks", "netaddr.cidr_merge", q, base, 0.05))

    # collapse of IPv6 blocks, /32 to /128 inside a /16 so that many join.
    count6 = max(1000, million // 10)
    blocks6 = [
        str(ipaddress.IPv6Network(((0x2001 << 112) | rng.getrandbits(112), rng.randint(32, 128)), strict=False))
        for _ in range(count6)
    ]
    q = seconds(lambda: quarvel.collapse(blocks6), 3)
    want6 = quarvel.collapse(blocks6)
    start = time.perf_counter()
    got6 = [str(n) for n in ipaddress.collapse_addresses([ipaddress.IPv6Network(b) for b in blocks6])]
    base = time.perf_counter() - start
    assert got6 == want6, "IPv6 collapse differs from ipaddress"
    rows.append((f"collapse {count6} IPv6 blocks", "ipaddress.collapse_addresses", q, base, 0.05))


def contains_rows(rng: random.Random, set_blocks: List[str], million: int, rows: List[Row]) -> None:
    """contains_many of a million addresses against a set of 10^5 blocks,
    from a list of str and from an array('I') of the same addresses; each
    baseline reads the same addresses, the best of two runs."""
    import radix

    s = quarvel.IPSet(set_blocks)
    values = [rng.getrandbits(32) for _ in range(million)]
    texts = [address_text(v) for v in values]
    integers = array.array("I", values)
    ranges = s.ranges(as_objects=True)
    firsts = [int(a) for a, _ in ranges]
    lasts = [int(b) for _, b in ranges]

    def by_bisect() -> List[bool]:
        out = []
        for t in texts:
            v = int(ipaddress.IPv4Address(t))
            i = bisect.bisect_right(firsts, v) - 1
            out.append(i >= 0 and lasts[i] >= v)
        return out

    q_texts = seconds(lambda: s.contains_many(texts), 5)
    q_bytes = seconds(lambda: s.contains_many(texts, as_buffer=True), 5)
    q_ints = seconds(lambda: s.contains_many(integers), 5)
    answers = by_bisect()
    assert answers == s.contains_many(texts) == list(s.contains_many(integers))
    assert s.contains_many(texts, as_buffer=True).tolist() == answers
    base = seconds(by_bisect, 2)
    n = len(texts)
    rows.append((f"contains_many {n} str", "bisect over ipaddress ints", q_texts, base, 0.02))
    rows.append((f"contains_many {n} str, as_buffer", "bisect over ipaddress ints", q_bytes, base, 0.02))
    rows.append((f"contains_many {n} array('I')", "bisect over ipaddress ints", q_ints, base, 0.02))
    tree = radix.Radix()
    for b in set_blocks:
        tree.add(b)
    search = tree.search_best
    assert [search(t) is not None for t in texts] == answers
    # py-radix at its cheapest: one search_best per address through map,
    # its nodes kept as they come (no bool made of them). Its packed=bytes
    # form raises SystemError on Python 3.11 (its "#" formats lack
    # PY_SSIZE_T_CLEAN), so its str form is the baseline.
    base = seconds(lambda: list(map(search, texts)), 2)
    rows.append((f"contains_many {n} str", "py-radix search_best(str)", q_texts, base, 0.01))
    rows.append((f"contains_many {n} str, as_buffer", "py-radix search_best(str)", q_bytes, base, 0.01))
    rows.append((f"contains_many {n} array('I')", "py-radix search_best(str)", q_ints, base, 0.01))


def in_rows(rng: random.Random, set_blocks: List[str], million: int, rows: List[Row]) -> None:
    import netaddr

    s = quarvel.IPSet(set_blocks)
    probes = [address_text(rng.getrandbits(32)) for _ in range(max(1000, million // 10))]
    q = seconds(lambda: [t in s for t in probes], 3) / len(probes)
    nset = netaddr.IPSet(set_blocks)
    few = probes[: max(100, len(probes) // 10)]
    assert [t in nset for t in few] == [t in s for t in few]
    base = seconds(lambda: [t in nset for t in few], 1) / len(few)
    rows.append(("one `addr in s` (str)", "netaddr IPSet.__contains__", q, base, 0.1))


def from_file_rows(rng: random.Random, blocks: List[str], cli: Optional[str], rows: List[Row]) -> None:
    """from_file against the calculator's aggregate of the same file."""
    if not cli or not os.path.exists(cli):
        print("from_file: skipped, no calculator (--cli or QUARVEL_CLI)", file=sys.stderr)
        return
    with tempfile.TemporaryDirectory() as folder:
        path = pathlib.Path(folder) / "list.txt"
        lines = [b if rng.random() < 0.5 else address_text(rng.getrandbits(32)) for b in blocks]
        path.write_text("\n".join(lines) + "\n")
        q = seconds(lambda: quarvel.IPSet.from_file(path).prefixes(), 3)

        def run_cli() -> None:
            subprocess.run([cli, "aggregate", str(path)], check=True, stdout=subprocess.DEVNULL)

        base = seconds(run_cli, 3)
        done = subprocess.run([cli, "aggregate", str(path)], check=True, capture_output=True, text=True)
        assert done.stdout.split() == quarvel.IPSet.from_file(path).prefixes()
        rows.append((f"from_file {len(lines)} lines + prefixes()", "quarvel aggregate FILE", q, base, 2.0))


JOBS = ["collapse", "contains", "in", "from_file"]


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--scale", type=float, default=1.0)
    parser.add_argument("--check", action="store_true")
    parser.add_argument("--only", choices=JOBS, action="append", help="run only this job (repeatable); all by default")
    parser.add_argument("--cli", default=os.environ.get("QUARVEL_CLI"), help="the calculator, for from_file")
    args = parser.parse_args()
    cpu = min(os.sched_getaffinity(0))
    os.sched_setaffinity(0, {cpu})

    million = max(1000, int(1_000_000 * args.scale))
    rows: List[Row] = []
    # Each job draws from its own seed, so a job gets the same inputs alone.
    blocks = random_blocks(random.Random(2026), million)
    set_blocks = random_blocks(random.Random(2027), max(100, million // 10))
    for job in args.only or JOBS:
        rng = random.Random(f"quarvel-{job}")
        if job == "collapse":
            collapse_rows(rng, blocks, million, rows)
        elif job == "contains":
            contains_rows(rng, set_blocks, million, rows)
        elif job == "in":
            in_rows(rng, set_blocks, million, rows)
        else:
            from_file_rows(rng, blocks, args.cli, rows)

    print(f"pinned to CPU {cpu}; Python {sys.version.split()[0]}; scale {args.scale}")
    print(f"{'job':<38} {'baseline':<30} {'quarvel':>10} {'baseline':>10} {'ratio':>8} {'target':>7}")
    missed = 0
    for job, name, qs, bs, target in rows:
        ratio = qs / bs
        ok = ratio <= target
        missed += not ok
        print(f"{job:<38} {name:<30} {shown(qs)} {shown(bs)} {ratio:>8.4f} {'<=' + str(target):>7}{'' if ok else '  MISSED'}")
    return 1 if args.check and missed else 0


if __name__ == "__main__":
    sys.exit(main())
