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


def test_contains_many_reads_random_texts_as_ipaddress_does() -> None:
    # A list of strs is read a run at a time, each str by the 16 bytes that
    # end its characters: texts of every length, IPv4 or not, in long runs.
    rng = random.Random(11)
    s = quarvel.IPSet(["0.0.0.0/1", "192.168.0.0/16", "::/0"])
    texts = [random_text(rng) for _ in range(60_000)]
    read = [t for t in texts if ipaddress_reads(t) is not None]
    assert len(read) > 10_000
    want = [v < 2**31 or v >> 16 == 0xC0A8 for v in map(ipaddress_reads, read)]
    assert s.contains_many(read) == want
    assert s.contains_many(read, as_buffer=True).tolist() == want
    assert s.contains_many(tuple(read)) == want
    # A text refused among thousands that read: the message `in` gives.
    refused = [t for t in texts if ipaddress_reads(t) is None and "/" not in t and "-" not in t]
    for text in refused[:150]:
        with pytest.raises(quarvel.AddressError) as by_list:
            s.contains_many(read[:5000] + [text] + read[:100])
        with pytest.raises(quarvel.AddressError) as by_in:
            text in s  # noqa: B015
        assert str(by_list.value) == str(by_in.value), text


HEX = "0123456789abcdefABCDEF"


def random_text6(rng: random.Random) -> str:
    # A valid address, then a few edits from the alphabet IPv6 texts are made
    # of: the faults sit beside the accepted forms.
    value = rng.getrandbits(rng.choice([16, 32, 64, 128]))
    text = rng.choice([ipaddress.IPv6Address(value).compressed, ipaddress.IPv6Address(value).exploded])
    if rng.random() < 0.15:
        text = text.rsplit(":", 2)[0] + ":" + str(ipaddress.IPv4Address(rng.getrandbits(32)))
    for _ in range(rng.choice([0, 0, 1, 1, 2, 3])):
        at = rng.randrange(len(text) + 1)
        edit = rng.random()
        if edit < 0.4:
            text = text[:at] + rng.choice(HEX + ":::.") + text[at:]
        elif edit < 0.8:
            text = text[:at] + text[at + 1 :]
        else:
            text = text[:at] + "::" + text[at:]
    return text


def test_ipv6_addresses_and_blocks_agree_with_ipaddress() -> None:
    # No zone ("%eth0") is ever drawn: ipaddress takes one, the library's
    # blocks and sets hold none.
    rng = random.Random(6)
    s = quarvel.IPSet(["::/1"])
    for _ in range(100_000):
        text = random_text6(rng)
        # An edit may take every ':' away: the text is then read as IPv4.
        try:
            want: int | None = int(ipaddress.ip_address(text))
        except ValueError:
            want = None
        try:
            got = quarvel.IPSet([text]).ranges(as_objects=True)
        except quarvel.AddressError as e:
            assert want is None, (text, str(e))
            assert str(e).startswith(("not an IPv6 address: ", "not an IPv4 address: ")), (text, str(e))
            continue
        assert want is not None and [(int(a), int(b)) for a, b in got] == [(want, want)], text
        assert (text in s) == (":" in text and want < 2**127)
        length = rng.randint(0, 129)
        try:
            network: str | None = str(ipaddress.ip_network(f"{text}/{length}"))
        except ValueError:
            network = None
        try:
            assert quarvel.collapse([f"{text}/{length}"]) == [network], text
        except quarvel.AddressError:
            assert network is None, f"{text}/{length}"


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
    seeds = [b"10.0.0.1", b"10.0.0.0/8", b"10.0.0.1-10.0.0.9", b"\xef\xbb\xbf1.2.3.4", b"1.2.3.4\x00",
             b"2001:db8::1", b"::ffff:1.2.3.4", b"fe80::1%eth0", b"::/0", b"::1-::9", b"1:2:3:4:5:6:7:8"]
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


@pytest.mark.parametrize("shape", ["1", ".", "1.", "-", "/", " ", "1-", "1.1.1.1-", ":", "\xff", "0x", "1:", "ffff:", "::", "::1-", "a", "%"])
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


class Clearing(ipaddress.IPv4Address):
    """An address whose conversion to int empties the list being read."""

    victim: list[object] = []

    def __int__(self) -> int:
        Clearing.victim.clear()
        return super().__int__()


def test_a_list_emptied_while_it_is_read_gives_the_items_read() -> None:
    s = quarvel.IPSet(["10.0.0.0/8"])
    for at in (0, 1, 4095, 4096, 4097, 9000):
        items: list[object] = ["10.0.0.1"] * at + [Clearing("10.0.0.2")] + ["1.1.1.1"] * 5000
        Clearing.victim = items
        # The items up to the one that emptied the list, and nothing after it.
        assert s.contains_many(items) == [True] * (at + 1)
        items = [Clearing("10.0.0.2")] + ["10.0.0.1"] * at
        Clearing.victim = items
        assert quarvel.IPSet(items).prefixes() == ["10.0.0.2/32"]


def test_a_list_changed_by_another_thread_while_it_is_read() -> None:
    # contains_many lets go of the GIL between chunks of a list; another
    # thread may then change the list. Each answer is of a text that was in
    # the list, and the call never reads freed memory (the sanitizer build
    # runs this too).
    import threading

    s = quarvel.IPSet(["10.0.0.0/8"])
    items = ["10.0.0.1", "1.1.1.1"] * 50_000
    stop = threading.Event()

    def churn() -> None:
        while not stop.is_set():
            items[::7] = ["10.%d.0.1" % (i % 256) for i in range(len(items[::7]))]
            del items[-4096:]
            items.extend(["1.2.3.4"] * 4096)

    thread = threading.Thread(target=churn)
    thread.start()
    try:
        for _ in range(50):
            answers = s.contains_many(items)
            # The list is 100,000 long but for the moments it is 4096 short.
            assert 100_000 - 4096 <= len(answers) <= 100_000
            assert all(isinstance(a, bool) for a in answers) and answers[1] is False
    finally:
        stop.set()
        thread.join()


class Boasting:
    """An iterable that says it holds far more items than it does."""

    def __init__(self, items: list[str]) -> None:
        self.items = items

    def __iter__(self):  # type: ignore[no-untyped-def]
        return iter(self.items)

    def __length_hint__(self) -> int:
        return 2**62


def test_an_iterable_that_overstates_its_length_is_read_as_it_is() -> None:
    texts = ["10.0.0.1", "2001:db8::1", "10.0.0.9"]
    s = quarvel.IPSet(Boasting(texts))
    assert s.prefixes() == ["10.0.0.1/32", "10.0.0.9/32", "2001:db8::1/128"]
    assert s.contains_many(Boasting(texts + ["1.1.1.1"])) == [True, True, True, False]
    assert quarvel.collapse(Boasting(texts)) == s.prefixes()
    assert list(quarvel.parse_many(Boasting(["1.2.3.4"]))) == [0x01020304]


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
@pytest.mark.skipif("QUARVEL_SANITIZED" in os.environ, reason="AddressSanitizer's quarantine holds freed memory")
def test_memory_stays_flat_over_a_million_calls() -> None:
    s = quarvel.IPSet(["10.0.0.0/8", "192.168.0.0/16"])
    probes = array.array("I", range(0, 2**32, 2**22))
    texts = ["10.0.0.1", b"10.0.0.2", "2001:db8::1", ipaddress.ip_address("10.0.0.3"), "1.1.1.1"] * 8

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
                s.contains_many(probes if i % 16 == 3 else texts)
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
