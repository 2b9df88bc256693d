"""The module's surface under random and hostile input: every parser against
ipaddress on random texts, arbitrary bytes, huge texts, and memory that stays
flat over a million calls."""

from __future__ import annotations

import array
import ipaddress
import os
import random
import re

import pytest

import quarvel

ALPHABET = "0123456789./-: x\t"


def random_text(rng: random.Random) -> str:
    # Mostly near-addresses, some arbitrary: the edges are where they differ.
    if rng.random() < 0.7:
        parts = [str(rng.choice([0, 1, 9, 10, 99, 100, 199, 255, 256, 999, rng.randint(0, 300)])) for _ in range(4)]
        if rng.random() < 0.2:
            parts[rng.randrange(4)] = "0" + parts[rng.randrange(4)]
        text = ".".join(parts[: rng.choice([3, 4, 4, 4, 4, 5])])
        if rng.random() < 0.1:
            i = rng.randrange(len(text) + 1)
            text = text[:i] + rng.choice(ALPHABET) + text[i:]
        return text
    return "".join(rng.choice(ALPHABET) for _ in range(rng.randint(0, 18)))


def ipaddress_reads(text: str) -> int | None:
    try:
        return int(ipaddress.IPv4Address(text))
    except ipaddress.AddressValueError:
        return None


def test_strict_addresses_agree_with_ipaddress() -> None:
    rng = random.Random(1)
    s = quarvel.IPSet(["0.0.0.0/1"])
    for _ in range(100_000):
        text = random_text(rng)
        want = ipaddress_reads(text)
        try:
            got = quarvel.parse_many([text])[0]
        except quarvel.AddressError as e:
            assert want is None, (text, str(e))
            assert str(e).startswith("not an IPv4 address: ")
            continue
        assert got == want, text
        assert (text in s) == (got < 2**31)


# The blocks ipaddress takes and the library does not: a prefix length with a
# leading zero ("/08") and a host mask ("/0.255.255.255").
DOCUMENTED_DIFFERENCE = re.compile(r"/(0\d|[\d.]*\.[\d.]*)$")


def test_strict_blocks_agree_with_ipaddress() -> None:
    rng = random.Random(2)
    for _ in range(30_000):
        address = random_text(rng) if rng.random() < 0.2 else str(ipaddress.IPv4Address(rng.getrandbits(32)))
        length = rng.choice([str(rng.randint(0, 33)), "0" + str(rng.randint(0, 9)), "", "255.255.0.0", "x"])
        text = f"{address}/{length}"
        try:
            want = [str(n) for n in ipaddress.collapse_addresses([ipaddress.IPv4Network(text)])]
        except ValueError:
            want = None
        if want is not None and DOCUMENTED_DIFFERENCE.search(text):
            continue
        try:
            got = quarvel.collapse([text])
        except quarvel.AddressError:
            assert want is None, text
            continue
        assert got == want, text
        # Host bits allowed: the block that holds the address.
        loose = quarvel.IPSet([text], strict=False).prefixes()
        assert loose == [str(ipaddress.IPv4Network(text, strict=False))]


def test_arbitrary_bytes_give_a_result_or_an_address_error() -> None:
    rng = random.Random(3)
    s = quarvel.IPSet(["10.0.0.0/8", "192.168.0.0/16"])
    seeds = [b"10.0.0.1", b"10.0.0.0/8", b"10.0.0.1-10.0.0.9", b"\xef\xbb\xbf1.2.3.4", b"1.2.3.4\x00"]
    for _ in range(20_000):
        data = bytearray(rng.choice(seeds))
        for _ in range(rng.randint(0, 4)):
            at = rng.randrange(len(data) + 1)
            data[at:at] = bytes([rng.randrange(256)])
        raw = bytes(data)
        text = raw.decode("utf-8", "surrogateescape")
        for item in (raw, text):
            for call in (
                lambda: quarvel.IPSet([item]),
                lambda: item in s,
                lambda: s.contains_many([item]),
                lambda: quarvel.collapse([item]),
                lambda: quarvel.address_space(item),
            ):
                try:
                    call()
                except quarvel.AddressError as e:
                    assert str(e).startswith("not ")
        for spelling in ("strict", "lenient", "inet_aton", "url"):
            try:
                quarvel.parse_many([raw], spelling)  # type: ignore[arg-type]
            except quarvel.AddressError:
                pass
        explained = quarvel.explain(raw)
        assert explained.refused == all(r.address is None for r in explained.readings.values())


def test_a_str_that_utf8_cannot_hold_is_refused_with_its_bytes_escaped() -> None:
    with pytest.raises(quarvel.AddressError) as caught:
        quarvel.IPSet(["1.2.3.\udcff"])
    assert str(caught.value) == 'not an IPv4 address: "1.2.3.\\xed\\xb3\\xbf" (part 4 is not a decimal number)'


@pytest.mark.parametrize("shape", ["1", ".", "1.", "-", "/", " ", "1-", "1.1.1.1-", ":", "\xff", "0x"])
def test_a_huge_text_is_refused_with_a_short_message(shape: str) -> None:
    text = shape * (10**6 // len(shape))
    s = quarvel.IPSet(["10.0.0.0/8"])
    for call in (
        lambda: quarvel.IPSet([text]),
        lambda: text in s,
        lambda: s.contains_many([text]),
        lambda: quarvel.parse_many([text], "url"),
        lambda: quarvel.parse_many([text], "inet_aton"),
        lambda: quarvel.parse_many([text], "lenient"),
    ):
        with pytest.raises(quarvel.AddressError) as caught:
            call()
        assert len(str(caught.value)) < 400
    assert quarvel.explain(text).refused


def test_many_entries_at_once() -> None:
    # A million entries in one call, every one of them an address.
    texts = [str(ipaddress.IPv4Address(v)) for v in range(0, 2**32, 4096)]
    assert quarvel.IPSet(texts).num_addresses == len(texts) == 2**20
    values = quarvel.parse_many(texts)
    assert values == array.array("I", range(0, 2**32, 4096))


def resident_bytes() -> int:
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


@pytest.mark.skipif(not os.path.exists("/proc/self/statm"), reason="needs /proc")
def test_memory_stays_flat_over_a_million_calls() -> None:
    s = quarvel.IPSet(["10.0.0.0/8", "192.168.0.0/16"])
    probes = array.array("I", range(0, 2**32, 2**22))

    def calls(n: int) -> None:
        for i in range(n):
            k = i % 8
            if k == 0:
                assert "10.1.2.3" in s
            elif k == 1:
                try:
                    quarvel.IPSet(["10.1.2.3/8"])
                except quarvel.AddressError:
                    pass
            elif k == 2:
                (s | quarvel.IPSet(["1.2.3.4"])).prefixes()
            elif k == 3:
                s.contains_many(probes)
            elif k == 4:
                quarvel._restore(s.__reduce__()[1][0])
            elif k == 5:
                try:
                    1 in s  # type: ignore[operator]
                except TypeError:
                    pass
            elif k == 6:
                quarvel.collapse(["10.0.0.0/25", "10.0.0.128/25"])
            else:
                quarvel.explain("010.1.1.1")

    calls(100_000)  # warm up: the allocator's pools and the interned names
    before = resident_bytes()
    calls(1_000_000)
    grown = resident_bytes() - before
    assert grown < 8 << 20, f"resident memory grew by {grown} bytes over 10^6 calls"
