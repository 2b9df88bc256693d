"""Eight threads doing bulk calls on shared sets get what one thread gets,
while another thread changes its own sets in place."""

from __future__ import annotations

import array
import ipaddress
import random
import threading
from typing import Any, Callable, List

import model
import quarvel


def run_all(threads: List[threading.Thread]) -> None:
    """Starts every thread, then waits for all of them."""
    for t in threads:
        t.start()
    for t in threads:
        t.join()


def test_eight_threads_on_shared_sets_equal_one_thread() -> None:
    rng = random.Random(13)
    a = quarvel.IPSet([model.random_block(rng, 0, 32, shortest=8) for _ in range(20_000)])
    b = quarvel.IPSet([model.random_block(rng, 0, 32, shortest=8) for _ in range(20_000)])
    # Both families in each set: an IPv6 block beside every few IPv4 ones.
    six = [str(ipaddress.IPv6Network((rng.getrandbits(128), rng.randint(16, 128)), strict=False)) for _ in range(10_000)]
    a |= quarvel.IPSet(six[:5000])
    b |= quarvel.IPSet(six[2500:])
    probes = array.array("I", (rng.getrandbits(32) for _ in range(100_000)))
    texts = [f"{p >> 24}.{p >> 16 & 255}.{p >> 8 & 255}.{p & 255}" for p in probes[:20_000]]
    blocks = a.prefixes()[:20_000] + a.prefixes()[-5000:]
    texts6 = [str(ipaddress.IPv6Address(rng.getrandbits(128))) for _ in range(10_000)] + six[:5000]
    texts6 = [t.partition("/")[0] for t in texts6]

    jobs: List[Callable[[], Any]] = [
        lambda: bytes(a.contains_many(probes)),
        lambda: a.contains_many(texts),
        lambda: a.contains_many(texts6 + texts),
        lambda: (a | b).prefixes(),
        lambda: (a & b).ranges(),
        lambda: (a - b).num_addresses,
        lambda: (a ^ b) == (b ^ a),
        lambda: (~a).prefixes(),
        lambda: quarvel.collapse(blocks + b.prefixes()[:5000]),
        lambda: quarvel.parse_many(texts).tobytes(),
        lambda: a.issubset(a | b) and not a.isdisjoint(b),
    ]
    want = [job() for job in jobs]
    got: List[List[Any]] = [[] for _ in range(8)]
    errors: List[BaseException] = []
    start = threading.Barrier(9)

    def run(index: int) -> None:
        try:
            start.wait()
            for _ in range(3):
                got[index].append([job() for job in jobs])
        except BaseException as e:  # handed to the main thread
            errors.append(e)

    def mutate() -> None:
        # In-place operators swap a set's value while bulk calls read it.
        mine = a.copy()
        start.wait()
        for _ in range(50):
            mine |= b
            mine -= b
            mine &= a
            mine ^= b
            mine ^= b

    threads = [threading.Thread(target=run, args=(i,)) for i in range(8)]
    threads.append(threading.Thread(target=mutate))
    run_all(threads)
    assert not errors
    for rounds in got:
        assert rounds == [want] * 3


def test_in_place_operators_while_other_threads_read_the_same_set() -> None:
    rng = random.Random(17)
    shared = quarvel.IPSet([model.random_block(rng, 0, 32, shortest=8) for _ in range(5000)])
    other = quarvel.IPSet([model.random_block(rng, 0, 32, shortest=8) for _ in range(5000)])
    before, after = shared.copy(), shared | other
    probes = array.array("I", (rng.getrandbits(32) for _ in range(50_000)))
    answers = {bytes(before.contains_many(probes)), bytes(after.contains_many(probes))}
    stop = threading.Event()
    seen: List[bytes] = []

    def read() -> None:
        while not stop.is_set():
            seen.append(bytes(shared.contains_many(probes)))

    readers = [threading.Thread(target=read) for _ in range(4)]
    for t in readers:
        t.start()
    for _ in range(200):
        shared |= other
        shared -= other
        shared |= before
    stop.set()
    for t in readers:
        t.join()
    # Each read saw the set as it was before or after one swap, never a mix.
    assert seen and set(seen) <= answers | {bytes(quarvel.IPSet(before - other).contains_many(probes))}


def test_threads_that_first_look_up_a_large_set_build_one_directory() -> None:
    # A set of more than 4096 IPv4 intervals, looked up by many addresses,
    # is read through its index (at this size a directory of its ends),
    # which the first calls build; eight threads start their calls at once
    # on a set none has looked up yet.
    rng = random.Random(18)
    s = quarvel.IPSet([model.random_block(rng, 0, 32, shortest=20) for _ in range(8000)])
    assert len(s.ranges()) > 4096
    values = [rng.getrandbits(32) for _ in range(20_000)]
    texts = [str(ipaddress.IPv4Address(v)) for v in values]
    # The answers of a copy, whose lookups build their own directory.
    want = s.copy().contains_many(texts)
    assert want == [t in s for t in texts]
    start = threading.Barrier(8)
    got: List[List[Any]] = [[] for _ in range(8)]
    errors: List[BaseException] = []

    def run(i: int) -> None:
        try:
            start.wait()
            for _ in range(3):
                got[i].append(s.contains_many(texts) if i % 2 else list(s.contains_many(array.array("I", values))))
        except BaseException as e:  # noqa: BLE001 - reported by the main thread
            errors.append(e)

    threads = [threading.Thread(target=run, args=(i,)) for i in range(8)]
    run_all(threads)
    assert not errors
    for rounds in got:
        assert rounds == [want] * 3
