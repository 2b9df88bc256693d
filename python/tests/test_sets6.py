"""IPv6 and two-family IPSets against ipaddress and a literal model per family."""

from __future__ import annotations

import array
import ipaddress
import pathlib
import pickle
import random
import sys
from typing import List, Tuple

import pytest

import model
import quarvel

Network = ipaddress.IPv4Network | ipaddress.IPv6Network
TOP6 = 2**128 - 1


def random_block6(rng: random.Random) -> str:
    """A random IPv6 block, most in a few small universes so that they join."""
    base = rng.choice([0, 0x2001_0DB8 << 96, 0xFFFF << 32, TOP6 - 2**20 + 1])
    if rng.random() < 0.1:
        return str(ipaddress.IPv6Network((rng.getrandbits(128), rng.randint(0, 128)), strict=False))
    length = rng.choice([108, 116, 124, 126, 127, 128, rng.randint(108, 128)])
    value = (base + rng.getrandbits(20)) % 2**128
    return str(ipaddress.IPv6Network((value, length), strict=False))


def random_entry(rng: random.Random) -> str:
    return random_block6(rng) if rng.random() < 0.5 else model.random_block(rng, 10 << 24, 16)


def nets(texts: List[str]) -> List[Network]:
    """Networks of texts, compared as values: Python 3.11's ipaddress writes a
    mapped address as ::ffff:102:304, the library as ::ffff:1.2.3.4."""
    return [ipaddress.ip_network(t) for t in texts]


def spans(texts: List[str]) -> List[Tuple[int, int]]:
    out = []
    for t in texts:
        first, _, last = t.partition("-")
        out.append((int(ipaddress.ip_address(first)), int(ipaddress.ip_address(last or first))))
    return out


def oracle_collapse(blocks: List[str]) -> List[str]:
    networks = [ipaddress.ip_network(b) for b in blocks]
    out: List[str] = []
    for version in (4, 6):
        out += [str(n) for n in ipaddress.collapse_addresses(n for n in networks if n.version == version)]
    return out


def pairs(blocks: List[str], version: int) -> List[Tuple[int, int]]:
    networks = [ipaddress.ip_network(b) for b in blocks]
    return model.normalize(
        (int(n.network_address), int(n.broadcast_address)) for n in networks if n.version == version
    )


def range_texts(pairs4: List[Tuple[int, int]], pairs6: List[Tuple[int, int]]) -> List[str]:
    out = []
    for version, family in ((4, pairs4), (6, pairs6)):
        for first, last in family:
            kind = ipaddress.IPv4Address if version == 4 else ipaddress.IPv6Address
            a, b = str(kind(first)), str(kind(last))
            out.append(a if first == last else f"{a}-{b}")
    return out


def test_collapse_equals_ipaddress_over_random_mixed_lists() -> None:
    rng = random.Random(622)
    checked = 0
    while checked < 20_000:
        blocks = [random_entry(rng) for _ in range(rng.randint(0, 40))]
        rng.shuffle(blocks)
        want = oracle_collapse(blocks)
        assert nets(quarvel.collapse(blocks)) == nets(want), blocks
        objects = quarvel.collapse([ipaddress.ip_network(b) for b in blocks], as_objects=True)
        assert objects == nets(want)
        assert [n.version for n in objects] == sorted(n.version for n in objects)
        checked += max(1, len(blocks))


def test_operators_equal_the_model_over_random_two_family_sets() -> None:
    rng = random.Random(6)
    for _ in range(2000):
        a_blocks = [random_entry(rng) for _ in range(rng.randint(0, 10))]
        b_blocks = [random_entry(rng) for _ in range(rng.randint(0, 10))]
        sa, sb = quarvel.IPSet(a_blocks), quarvel.IPSet(b_blocks)
        a4, a6, b4, b6 = pairs(a_blocks, 4), pairs(a_blocks, 6), pairs(b_blocks, 4), pairs(b_blocks, 6)
        for got, want4, want6 in [
            (sa | sb, model.union(a4, b4), model.union(a6, b6)),
            (sa & sb, model.intersection(a4, b4), model.complement(model.union(model.complement(a6, TOP6), model.complement(b6, TOP6)), TOP6)),
            (sa - sb, model.difference(a4, b4), model.complement(model.union(model.complement(a6, TOP6), b6), TOP6)),
            (~sa, model.complement(a4), model.complement(a6, TOP6)),
        ]:
            assert spans(got.ranges()) == spans(range_texts(want4, want6))
            assert [":" in r for r in got.ranges()] == [False] * len(want4) + [True] * len(want6)
            assert got.num_addresses == sum(last - first + 1 for first, last in want4 + want6)
            assert got == quarvel.IPSet(got.prefixes())
        sym = sa ^ sb
        assert sym == (sa | sb) - (sa & sb)
        target = sa.copy()
        target ^= sb
        assert target == sym and sa == quarvel.IPSet(a_blocks)
        assert sa.isdisjoint(sb) == (not (sa & sb))
        assert sa.issubset(sb) == (not (sa - sb)) and sb.issuperset(sa) == sa.issubset(sb)


def test_contains_and_contains_many_equal_ipaddress_over_both_families() -> None:
    rng = random.Random(61)
    blocks = [random_entry(rng) for _ in range(300)]
    s = quarvel.IPSet(blocks)
    networks = [ipaddress.ip_network(b) for b in blocks]
    probes: List[str] = []
    for _ in range(10_000):
        n = rng.choice(networks)
        value = int(n.network_address) + rng.randint(-2, n.num_addresses + 1)
        kind = ipaddress.IPv4Address if n.version == 4 else ipaddress.IPv6Address
        probes.append(str(kind(value % (2**32 if n.version == 4 else 2**128))))
    want = [any(ipaddress.ip_address(p) in n for n in networks if n.version == ipaddress.ip_address(p).version) for p in probes]
    assert s.contains_many(probes) == want
    assert [p in s for p in probes[:2000]] == want[:2000]
    assert [ipaddress.ip_address(p) in s for p in probes[:2000]] == want[:2000]
    assert s.contains_many([ipaddress.ip_address(p) for p in probes]) == want


class Text(str):
    """A str subclass: read through the general path, not the ASCII one."""


def test_contains_many_over_every_kind_of_item_mixed_in_chunks() -> None:
    # Every kind of item contains_many takes, at random places in a list long
    # enough for several chunks, in the forms of a list, a tuple and a
    # generator; the answers are ipaddress's, and the call keeps no reference
    # to any item, nor more to True and False than the list it returns holds.
    import sys

    rng = random.Random(63)
    blocks = [random_entry(rng) for _ in range(300)]
    s = quarvel.IPSet(blocks)
    networks = [ipaddress.ip_network(b) for b in blocks]
    addresses = []
    for _ in range(10_000):
        n = rng.choice(networks)
        top = 2**32 if n.version == 4 else 2**128
        addresses.append(ipaddress.ip_address((int(n.network_address) + rng.randint(-2, n.num_addresses + 1)) % top))
    want = [any(a in n for n in networks if n.version == a.version) for a in addresses]
    forms = [str, Text, lambda a: str(a).encode(), lambda a: a, lambda a: str(a).upper()]
    items: List[object] = [rng.choice(forms)(a) for a in addresses]
    counts = [sys.getrefcount(item) for item in items]
    true_count, false_count = sys.getrefcount(True), sys.getrefcount(False)
    for given in (items, tuple(items), (item for item in items)):
        got = s.contains_many(given)  # type: ignore[arg-type]
        held = sys.getrefcount(True) - true_count  # before an assert makes a bool of its own
        assert got == want
        assert held == sum(want) or sys.version_info >= (3, 12)  # bools are immortal from 3.12
        del got
    view = s.contains_many(items, as_buffer=True)
    assert view.format == "?" and view.tolist() == want
    assert s.contains_many(array.array("I", [1]), as_buffer=False).format == "?"  # a buffer gives a buffer
    assert [sys.getrefcount(item) for item in items] == counts
    assert (sys.getrefcount(True), sys.getrefcount(False)) == (true_count, false_count)


def test_summarize_range_equals_ipaddress_for_ipv6() -> None:
    rng = random.Random(62)
    for _ in range(2000):
        first = rng.getrandbits(rng.choice([8, 64, 128]))
        last = min(TOP6, first + rng.getrandbits(rng.choice([4, 40, 128])))
        want = [str(n) for n in ipaddress.summarize_address_range(ipaddress.IPv6Address(first), ipaddress.IPv6Address(last))]
        assert quarvel.summarize_range(str(ipaddress.IPv6Address(first)), str(ipaddress.IPv6Address(last))) == want
        got = quarvel.summarize_range(ipaddress.IPv6Address(first), ipaddress.IPv6Address(last), as_objects=True)
        assert [str(n) for n in got] == want


@pytest.mark.parametrize(
    "entries, prefixes, count",
    [
        (["::/0"], ["::/0"], 2**128),
        (["::/1", "8000::/1"], ["::/0"], 2**128),
        (["ffff:ffff:ffff:ffff:ffff:ffff:ffff:fffe/127"], ["ffff:ffff:ffff:ffff:ffff:ffff:ffff:fffe/127"], 2),
        (["::1/128", "::/128"], ["::/127"], 2),
        (["0.0.0.0/0", "::/0"], ["0.0.0.0/0", "::/0"], 2**32 + 2**128),
        # A mapped address stays IPv6: it never joins nor equals its IPv4.
        (["::ffff:0:0/96", "0.0.0.0/0"], ["0.0.0.0/0", "::ffff:0.0.0.0/96"], 2**32 + 2**32),
        (["::ffff:10.0.0.1", "10.0.0.1"], ["10.0.0.1/32", "::ffff:10.0.0.1/128"], 2),
        ([("::1", "::9"), ("1.0.0.0", "1.0.0.3")], ["1.0.0.0/30", "::1/128", "::2/127", "::4/126", "::8/127"], 13),
    ],
)
def test_edges_of_both_families(entries: list, prefixes: List[str], count: int) -> None:
    s = quarvel.IPSet(entries)
    assert s.prefixes() == prefixes
    assert s.num_addresses == count
    if all(isinstance(e, str) for e in entries):
        assert nets(prefixes) == nets(oracle_collapse(entries))
        assert sum(ipaddress.ip_network(p).num_addresses for p in prefixes) == count
    assert s == quarvel.IPSet(s.ranges()) == quarvel.IPSet(s.prefixes(as_objects=True))
    assert pickle.loads(pickle.dumps(s)) == s
    assert (s | ~s).prefixes() == ["0.0.0.0/0", "::/0"] and not (s & ~s)


def test_mapped_addresses_stay_ipv6() -> None:
    four = quarvel.IPSet(["10.0.0.0/8"])
    mapped = quarvel.IPSet(["::ffff:10.0.0.0/104"])
    assert four != mapped and four.isdisjoint(mapped)
    assert "::ffff:10.0.0.1" not in four and "10.0.0.1" not in mapped
    assert ipaddress.ip_address("::ffff:10.0.0.1") in mapped
    assert mapped.ranges(as_objects=True) == [(ipaddress.IPv6Address("::ffff:10.0.0.0"), ipaddress.IPv6Address("::ffff:10.255.255.255"))]


def test_len_beyond_maxsize_raises_overflow_error() -> None:
    small = quarvel.IPSet(["2001:db8::/64"])
    assert small.num_addresses == 2**64
    with pytest.raises(OverflowError):
        len(small)
    assert len(quarvel.IPSet(["2001:db8::/68", "10.0.0.0/8"])) == 2**60 + 2**24
    assert 2**60 + 2**24 <= sys.maxsize
    assert bool(small) and not quarvel.IPSet()


def test_pickling_two_family_sets_and_old_states() -> None:
    rng = random.Random(63)
    for _ in range(200):
        s = quarvel.IPSet([random_entry(rng) for _ in range(rng.randint(0, 30))])
        for protocol in range(pickle.HIGHEST_PROTOCOL + 1):
            assert pickle.loads(pickle.dumps(s, protocol)) == s
    # An IPv4-only state as earlier versions pickled it still reads.
    assert quarvel._set_from_state((1, bytes([10, 0, 0, 0, 10, 255, 255, 255]))) == quarvel.IPSet(["10.0.0.0/8"])
    for bad in [(2, b"", b"\x00" * 31), (2, b"", (b"\x00" * 15 + b"\x01") + b"\x00" * 16), (2, b""), (3, b"", b"")]:
        with pytest.raises(ValueError, match="not a pickled IPSet state"):
            quarvel._set_from_state(bad)


def test_from_file_reads_both_families(tmp_path: pathlib.Path) -> None:
    path = tmp_path / "mixed.txt"
    path.write_text("# both\n2001:db8::1/32\r\n10.0.0.0/8\n  ::1 - ::3  # an interval\n::ffff:1.2.3.4\n")
    s = quarvel.IPSet.from_file(path)
    assert s == quarvel.IPSet(["2001:db8::/32", "10.0.0.0/8", "::1-::3", "::ffff:1.2.3.4"])
    assert nets(s.prefixes()) == nets(oracle_collapse(["10.0.0.0/8", "::1/128", "::2/127", "2001:db8::/32", "::ffff:1.2.3.4/128"]))


def test_registry_for_ipv6() -> None:
    assert quarvel.address_space("fd00::1") == quarvel.address_space(ipaddress.ip_address("fd00::1"))
    assert quarvel.address_space("fd00::1").startswith("Unique-Local")
    assert quarvel.is_global("2001:4860::8888") and quarvel.is_global(ipaddress.ip_address("2001:4860::8888"))
    for text in ["::1", "fe80::1", "fd00::1", "2001:db8::1"]:
        assert not quarvel.is_global(text), text
        assert ipaddress.ip_address(text).is_global is False, text
    # The IANA registry marks ::ffff:0:0/96 not globally reachable; Python
    # 3.11's ipaddress answers True there, so it is no oracle for this one.
    assert not quarvel.is_global("::ffff:8.8.8.8")
