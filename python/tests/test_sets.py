"""IPSet, collapse and summarize_range against ipaddress and a literal model."""

from __future__ import annotations

import array
import ipaddress
import pickle
import random

import pytest

import model
import quarvel

V4 = ipaddress.IPv4Address


def test_collapse_equals_ipaddress_over_random_lists() -> None:
    rng = random.Random(20261221)
    checked = 0
    while checked < 100_000:
        # Blocks of every length, most in one /8 so that they overlap and join.
        base = rng.choice([0, 10 << 24, 255 << 24])
        blocks = [
            model.random_block(rng, base, rng.choice([8, 12, 24, 32]))
            for _ in range(rng.randint(0, 60))
        ]
        want = [str(n) for n in ipaddress.collapse_addresses(map(ipaddress.IPv4Network, blocks))]
        assert quarvel.collapse(blocks) == want, blocks
        objects = quarvel.collapse([ipaddress.IPv4Network(b) for b in blocks], as_objects=True)
        assert [str(n) for n in objects] == want
        assert all(isinstance(n, ipaddress.IPv4Network) for n in objects)
        checked += max(1, len(blocks))


def test_operators_equal_the_model_over_random_sets() -> None:
    rng = random.Random(7)
    for case in range(4000):
        # Small universes make the operands overlap and touch often; one in
        # ten cases draws from the whole space.
        base, bits = (0, 32) if case % 10 == 0 else (rng.getrandbits(24) << 8, 8)
        a_blocks = [model.random_block(rng, base, bits) for _ in range(rng.randint(0, 12))]
        b_blocks = [model.random_block(rng, base, bits) for _ in range(rng.randint(0, 12))]
        a, b = model.pairs_of_blocks(a_blocks), model.pairs_of_blocks(b_blocks)
        sa, sb = quarvel.IPSet(a_blocks), quarvel.IPSet(b_blocks)
        for got, want in [
            (sa | sb, model.union(a, b)),
            (sa & sb, model.intersection(a, b)),
            (sa - sb, model.difference(a, b)),
            (sa ^ sb, model.symmetric(a, b)),
            # ~ takes both families; its IPv4 part is the IPv4 complement.
            ((~sa) - quarvel.IPSet(["::/0"]), model.complement(a)),
        ]:
            assert got.ranges() == [model.range_text(p) for p in want]
            assert got.prefixes() == model.blocks_of(want)
            assert got.num_addresses == sum(last - first + 1 for first, last in want)
            assert got == quarvel.IPSet(got.prefixes())
        for op, want in [
            ("__ior__", model.union(a, b)),
            ("__iand__", model.intersection(a, b)),
            ("__isub__", model.difference(a, b)),
            ("__ixor__", model.symmetric(a, b)),
        ]:
            target = sa.copy()
            alias = target
            result = getattr(target, op)(sb)
            assert result is alias
            assert target.ranges() == [model.range_text(p) for p in want]
        assert sa == quarvel.IPSet(a_blocks), "an in-place operator on a copy changed the original"
        assert sa.isdisjoint(sb) == (model.intersection(a, b) == [])
        assert sa.issubset(sb) == (model.difference(a, b) == [])
        assert sa.issuperset(sb) == (model.difference(b, a) == [])
        assert (sa == sb) == (a == b) and (sa != sb) == (a != b)
        probes = [base + rng.getrandbits(bits) for _ in range(20)] + [p[0] for p in a] + [
            p[1] + 1 for p in a if p[1] < model.TOP4
        ]
        want_in = [model.contains(a, v) for v in probes]
        assert [str(V4(v)) in sa for v in probes] == want_in
        assert [V4(v) in sa for v in probes] == want_in
        assert sa.contains_many([str(V4(v)) for v in probes]) == want_in
        assert list(sa.contains_many(array.array("I", probes))) == want_in
        for text in b_blocks:
            pair = model.pairs_of_blocks([text])
            assert (text in sa) == (model.difference(pair, a) == [])


def test_contains_many_through_the_index_equals_the_model() -> None:
    # Enough blocks and queries that the lookups go through the set's index.
    rng = random.Random(11)
    blocks = [model.random_block(rng, 0, 32, shortest=12) for _ in range(5000)]
    pairs = model.pairs_of_blocks(blocks)
    s = quarvel.IPSet(blocks)
    probes = [rng.getrandbits(32) for _ in range(20_000)]
    probes += [p[0] for p in pairs] + [p[1] for p in pairs] + [p[0] - 1 for p in pairs if p[0]]
    import bisect

    firsts = [p[0] for p in pairs]

    def slow(value: int) -> bool:
        i = bisect.bisect_right(firsts, value) - 1
        return i >= 0 and pairs[i][1] >= value

    want = [slow(v) for v in probes]
    assert list(s.contains_many(array.array("I", probes))) == want
    assert list(s.contains_many(array.array("Q", probes))) == want
    assert list(s.contains_many(memoryview(array.array("l", probes)))) == want
    assert s.contains_many([str(V4(v)) for v in probes]) == want


def _directory_sets(rng: random.Random) -> list:
    """Sets of 4096 intervals or more, which many lookups read through the
    directory of interval ends: random blocks; /16s crowded with more ends
    than one compare reads; and intervals at both ends of the space."""
    spread = [model.random_block(rng, 0, 32, shortest=14) for _ in range(6000)]
    crowded = [f"10.{b}.{rng.randrange(256)}.{rng.randrange(256)}" for b in range(8) for _ in range(600)]
    crowded += [f"10.200.{k}.0/24" for k in range(0, 256, 2)] + spread[:2000]
    edges = ["0.0.0.0/24", "255.255.255.0/24", "255.255.255.255", "0.0.0.0"] + [
        f"{a}.{b}.0.{c}" for a in (1, 128, 254) for b in range(0, 256, 4) for c in (0, 2, 255)
    ]
    full_but = ["0.0.0.0-9.255.255.255", "11.0.0.0-255.255.255.255"] + [
        f"10.{b}.{c}.7" for b in range(0, 256, 8) for c in range(0, 256, 2)
    ]
    return [spread, crowded, edges + spread[:4500], full_but]


def test_contains_many_through_the_directory_equals_the_model() -> None:
    # Every end of every interval, one below it and one above, against the
    # slow model, through contains_many (the directory) and `in` (the set's
    # own search, one address at a time).
    import bisect

    rng = random.Random(12)
    for blocks in _directory_sets(rng):
        s = quarvel.IPSet(blocks)
        pairs = [(int(ipaddress.ip_address(a)), int(ipaddress.ip_address(b))) for a, b in
                 (r.split("-") if "-" in r else (r, r) for r in s.ranges())]
        assert len(pairs) >= 4096
        firsts = [p[0] for p in pairs]

        def slow(value: int) -> bool:
            i = bisect.bisect_right(firsts, value) - 1
            return i >= 0 and pairs[i][1] >= value

        probes = [0, model.TOP4] + [rng.getrandbits(32) for _ in range(5000)]
        for first, last in pairs:
            probes += [first, last, max(first - 1, 0), min(last + 1, model.TOP4)]
        want = [slow(v) for v in probes]
        texts = [str(V4(v)) for v in probes]
        assert list(s.contains_many(array.array("I", probes))) == want
        assert s.contains_many(texts) == want
        assert [t in s for t in texts[:3000]] == want[:3000]


@pytest.mark.parametrize(
    "blocks, want",
    [
        (["0.0.0.0/0"], ["0.0.0.0/0"]),
        (["0.0.0.0/1", "128.0.0.0/1"], ["0.0.0.0/0"]),
        (["255.255.255.254/31"], ["255.255.255.254/31"]),
        (["255.255.255.255/32", "255.255.255.254/32"], ["255.255.255.254/31"]),
        (["0.0.0.0/32", "0.0.0.1/32", "0.0.0.2/31"], ["0.0.0.0/30"]),
        (["10.0.0.1/32", "10.0.0.0/31"], ["10.0.0.0/31"]),
        ([], []),
    ],
)
def test_edges_of_the_space(blocks: list[str], want: list[str]) -> None:
    assert quarvel.collapse(blocks) == want
    assert [str(n) for n in ipaddress.collapse_addresses(map(ipaddress.IPv4Network, blocks))] == want
    s = quarvel.IPSet(blocks)
    assert s.prefixes() == want
    assert (~~s) == s
    assert (s | ~s).prefixes() == ["0.0.0.0/0", "::/0"]
    assert (s & ~s).prefixes() == []


def test_whole_space_counts_past_32_bits() -> None:
    everything = quarvel.IPSet(["0.0.0.0/0"])
    assert everything.num_addresses == 2**32 == ipaddress.IPv4Network("0.0.0.0/0").num_addresses
    assert len(everything) == 2**32
    assert everything.ranges() == ["0.0.0.0-255.255.255.255"]
    assert (~everything).prefixes() == ["::/0"] and (~everything).num_addresses == 2**128
    assert not ~quarvel.IPSet(["0.0.0.0/0", "::/0"]) and everything
    assert "255.255.255.255" in everything and "0.0.0.0" in everything
    assert "0.0.0.0/0" in everything and "0.0.0.0/0" not in quarvel.IPSet(["0.0.0.0/1"])


def test_entries_of_every_kind_make_one_set() -> None:
    s = quarvel.IPSet(
        [
            "10.0.0.0/30",
            b"10.0.0.4",
            "10.0.0.5 - 10.0.0.6",
            "10.0.0.8/255.255.255.252",
            ipaddress.IPv4Address("10.0.0.7"),
            ipaddress.IPv4Network("10.0.0.12/30"),
            ipaddress.IPv4Interface("10.0.0.17/30"),
            ("10.0.0.20", ipaddress.IPv4Address("10.0.0.23")),
            ["10.0.0.24", "10.0.0.24"],
            quarvel.IPSet(["10.0.0.25/32"]),
        ]
    )
    assert s.prefixes() == ["10.0.0.0/28", "10.0.0.16/29", "10.0.0.24/31"]
    assert quarvel.IPSet(["10.1.2.3/8"], strict=False).prefixes() == ["10.0.0.0/8"]
    assert quarvel.IPSet().prefixes() == [] and quarvel.IPSet(None) == quarvel.IPSet([])
    assert quarvel.IPSet(iter(["10.0.0.1"])) == quarvel.IPSet(("10.0.0.1",))


def test_ranges_and_prefixes_as_objects() -> None:
    s = quarvel.IPSet(["10.0.0.1-10.0.0.6", "10.0.0.9"])
    assert s.ranges() == ["10.0.0.1-10.0.0.6", "10.0.0.9"]
    assert s.ranges(as_objects=True) == [(V4("10.0.0.1"), V4("10.0.0.6")), (V4("10.0.0.9"), V4("10.0.0.9"))]
    assert s.prefixes(as_objects=True) == [
        ipaddress.IPv4Network(t) for t in ["10.0.0.1/32", "10.0.0.2/31", "10.0.0.4/31", "10.0.0.6/32", "10.0.0.9/32"]
    ]


def test_summarize_range_equals_ipaddress() -> None:
    rng = random.Random(3)
    edges = [(0, 0), (0, model.TOP4), (model.TOP4, model.TOP4), (1, model.TOP4 - 1), (0, 2**31)]
    cases = edges + [tuple(sorted((rng.getrandbits(32), rng.getrandbits(32)))) for _ in range(3000)]
    cases += [(v, v + rng.getrandbits(8)) for v in (rng.getrandbits(24) << 8 for _ in range(3000))]
    for first, last in cases:
        want = [str(n) for n in ipaddress.summarize_address_range(V4(first), V4(last))]
        assert quarvel.summarize_range(str(V4(first)), str(V4(last))) == want
        assert [str(n) for n in quarvel.summarize_range(V4(first), V4(last), as_objects=True)] == want


def test_pickling_round_trips() -> None:
    rng = random.Random(5)
    sets = [quarvel.IPSet(), quarvel.IPSet(["0.0.0.0/0"]), quarvel.IPSet(["255.255.255.255"])]
    sets += [quarvel.IPSet([model.random_block(rng) for _ in range(rng.randint(1, 200))]) for _ in range(50)]
    for s in sets:
        for protocol in range(pickle.HIGHEST_PROTOCOL + 1):
            back = pickle.loads(pickle.dumps(s, protocol))
            assert back == s and back.prefixes() == s.prefixes() and back is not s


@pytest.mark.parametrize(
    "state",
    [
        (2, b""),
        (1, b"\x00" * 7),
        (1, "text"),
        (1,),
        (1, b"\x00\x00\x00\x09\x00\x00\x00\x01"),  # first above last
        [1, b""],
        None,
    ],
)
def test_a_damaged_pickle_is_refused(state: object) -> None:
    with pytest.raises(ValueError, match="^not a pickled IPSet state$"):
        quarvel._restore(state)


def test_a_pickle_out_of_order_still_makes_a_canonical_set() -> None:
    import struct

    state = struct.pack(">8I", 10, 20, 0, 4, 5, 9, 15, 30)
    s = quarvel._restore((1, state))
    assert s.ranges() == ["0.0.0.0-0.0.0.30"]


def test_repr_names_the_blocks() -> None:
    assert repr(quarvel.IPSet(["10.0.0.0/8"])) == "IPSet(['10.0.0.0/8'])"
    many = quarvel.IPSet([f"10.0.{i}.0/24" for i in range(0, 40, 2)])
    assert repr(many).endswith(", ... 12 more blocks])")


def test_sets_are_unhashable_and_compare_only_to_sets() -> None:
    with pytest.raises(TypeError):
        hash(quarvel.IPSet())
    assert quarvel.IPSet() != set() and not (quarvel.IPSet() == [])
    with pytest.raises(TypeError):
        quarvel.IPSet() | {"10.0.0.1"}  # type: ignore[operator]


@pytest.mark.parametrize("code", list("bBhHiIlLqQ"))
def test_contains_many_reads_every_native_integer_format(code: str) -> None:
    rng = random.Random(ord(code))
    s = quarvel.IPSet(["0.0.0.0/25", "0.0.1.0/32", "0.1.0.0/16", "128.0.0.0/1"])
    item = array.array(code).itemsize
    top = min(2 ** (8 * item - (code.islower())) - 1, model.TOP4)
    values = [v for v in [0, 1, 127, 128, 255, 256] if v <= top] + [top] + [rng.randint(0, top) for _ in range(500)]
    want = [str(V4(v)) in s for v in values]
    assert list(s.contains_many(array.array(code, values))) == want
    if code.islower():
        with pytest.raises(quarvel.AddressError, match=r"^not an IPv4 address: a negative integer at index 2 \(0 to 4294967295\)$"):
            s.contains_many(array.array(code, [0, 1, -1]))


class Text(str):
    """A str subclass: read through the general path, not the ASCII one."""


def test_contains_many_reads_every_kind_of_item_and_sequence_alike() -> None:
    # More items than one chunk read under the GIL (4096), of every kind a
    # text or an address may come as, in every container.
    rng = random.Random(23)
    s = quarvel.IPSet(["10.0.0.0/8", "192.168.0.0/16", "2001:db8::/32"])
    values = [rng.choice([10 << 24, 192 << 24 | 168 << 16, 0]) + rng.getrandbits(17) for _ in range(3 * 4096 + 7)]
    texts = [str(V4(v)) for v in values]
    texts[5::97] = ["2001:db8::%x" % i for i in range(len(texts[5::97]))]
    texts[6::89] = ["2001:db9::%x" % i for i in range(len(texts[6::89]))]
    networks = [ipaddress.ip_network(b) for b in ["10.0.0.0/8", "192.168.0.0/16", "2001:db8::/32"]]
    want = [any(a.version == n.version and a in n for n in networks) for a in map(ipaddress.ip_address, texts)]
    mixed: list[object] = []
    for i, t in enumerate(texts):
        kind = i % 5
        mixed.append(t if kind == 0 else t.encode() if kind == 1 else Text(t) if kind == 2 else ipaddress.ip_address(t) if kind == 3 else t)
    import collections

    for container in (list, tuple, iter, collections.deque):
        assert s.contains_many(container(texts)) == want, container
        assert s.contains_many(container(mixed)) == want, container
    # A refusal in a later chunk names its text, whatever came before it.
    with pytest.raises(quarvel.AddressError, match=r'^not an IPv4 address: "10\.0\.0\.256" \(part 4 is above 255\)$'):
        s.contains_many(texts + ["10.0.0.256"])


def test_contains_many_reads_a_buffer_in_place_or_copies_an_unaligned_one() -> None:
    rng = random.Random(29)
    s = quarvel.IPSet([model.random_block(rng, 0, 32, shortest=4) for _ in range(300)])
    values = [rng.getrandbits(32) for _ in range(10_000)]
    want = [str(V4(v)) in s for v in values]
    packed = array.array("I", values).tobytes()
    # One byte in: the same integers, at an address no uint32 may be read from.
    unaligned = memoryview(b"\0" + packed)[1:].cast("I")
    assert list(s.contains_many(unaligned)) == want
    assert list(s.contains_many(memoryview(packed).cast("I"))) == want
    answers = s.contains_many(array.array("I", values))
    assert answers.format == "?" and answers.readonly is False and len(answers) == len(values)
    assert list(s.contains_many(array.array("I"))) == []
