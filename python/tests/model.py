"""A slow, literal model of address sets for the tests: a set is a sorted
list of disjoint, non-adjacent (first, last) integer pairs, built and
combined by the plainest code there is, and checked against ipaddress."""

from __future__ import annotations

import ipaddress
import random
from typing import Iterable, List, Tuple

Pair = Tuple[int, int]
TOP4 = 2**32 - 1


def normalize(pairs: Iterable[Pair]) -> List[Pair]:
    out: List[Pair] = []
    for first, last in sorted(pairs):
        if out and first <= out[-1][1] + 1:
            out[-1] = (out[-1][0], max(out[-1][1], last))
        else:
            out.append((first, last))
    return out


def complement(a: List[Pair], top: int = TOP4) -> List[Pair]:
    out: List[Pair] = []
    at = 0
    for first, last in a:
        if first > at:
            out.append((at, first - 1))
        at = last + 1
    if at <= top:
        out.append((at, top))
    return out


def union(a: List[Pair], b: List[Pair]) -> List[Pair]:
    return normalize(a + b)


def intersection(a: List[Pair], b: List[Pair]) -> List[Pair]:
    return complement(union(complement(a), complement(b)))


def difference(a: List[Pair], b: List[Pair]) -> List[Pair]:
    return intersection(a, complement(b))


def symmetric(a: List[Pair], b: List[Pair]) -> List[Pair]:
    return union(difference(a, b), difference(b, a))


def contains(a: List[Pair], value: int) -> bool:
    return any(first <= value <= last for first, last in a)


def blocks_of(a: List[Pair]) -> List[str]:
    """The fewest blocks, by ipaddress's own summarize_address_range."""
    out: List[str] = []
    for first, last in a:
        out.extend(
            str(n)
            for n in ipaddress.summarize_address_range(
                ipaddress.IPv4Address(first), ipaddress.IPv4Address(last)
            )
        )
    return out


def range_text(pair: Pair) -> str:
    first, last = (str(ipaddress.IPv4Address(v)) for v in pair)
    return first if pair[0] == pair[1] else f"{first}-{last}"


def random_block(rng: random.Random, base: int = 0, bits: int = 32, shortest: int = 0) -> str:
    """A random block inside base/(32 - bits), of length shortest.. 32."""
    length = rng.randint(max(shortest, 32 - bits), 32)
    value = (base + rng.getrandbits(bits)) % 2**32 if bits else base
    network = ipaddress.IPv4Network((value, length), strict=False)
    return str(network)


def pairs_of_blocks(blocks: Iterable[str]) -> List[Pair]:
    out = []
    for text in blocks:
        n = ipaddress.IPv4Network(text)
        out.append((int(n.network_address), int(n.broadcast_address)))
    return normalize(out)
