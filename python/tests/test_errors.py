"""Every refusal: AddressError with the library's message and kind, or TypeError."""

from __future__ import annotations

import array
import ipaddress
from typing import Any, Callable

import pytest

import quarvel

S = quarvel.IPSet(["10.0.0.0/8"])

# (call, message, kind): each must raise AddressError with exactly this
# message and kind.
ADDRESS_ERRORS: list[tuple[Callable[[], Any], str, str]] = [
    (lambda: quarvel.IPSet(["1.2.3"]), 'not an IPv4 address: "1.2.3" (3 parts, 4 needed)', "not_an_address"),
    (lambda: quarvel.IPSet(["10.1.2.3/8"]), 'not a CIDR block: "10.1.2.3/8" (host bits set; the block is 10.0.0.0/8)', "not_a_prefix"),
    (lambda: quarvel.IPSet(["10.0.0.0/33"]), 'not a prefix length: "/33" (0 to 32)', "not_a_prefix"),
    (lambda: quarvel.IPSet(["10.0.0.0/255.0.255.0"]), 'not a prefix mask: "255.0.255.0" (its ones are not contiguous)', "not_a_prefix"),
    (lambda: quarvel.IPSet(["10.0.0.9-10.0.0.1"]), 'not an address interval: "10.0.0.9-10.0.0.1" (10.0.0.9 is above 10.0.0.1)', "not_an_interval"),
    (lambda: quarvel.IPSet([("10.0.0.9", "10.0.0.1")]), 'not an address interval: "10.0.0.9-10.0.0.1" (10.0.0.9 is above 10.0.0.1)', "not_an_interval"),
    (lambda: quarvel.IPSet([("10.0.0.1", "010.0.0.9")]), 'not an IPv4 address: "010.0.0.9" (part 1 has a leading zero)', "not_an_address"),
    (lambda: quarvel.IPSet(["1.2.3.256"]), 'not an IPv4 address: "1.2.3.256" (part 4 is above 255)', "not_an_address"),
    (lambda: quarvel.IPSet([b"1.2.3.\xff"]), 'not an IPv4 address: "1.2.3.\\xff" (part 4 is not a decimal number)', "not_an_address"),
    (lambda: quarvel.collapse(["10.0.0.1", "10.1.2.3/8"]), 'not a CIDR block: "10.1.2.3/8" (host bits set; the block is 10.0.0.0/8)', "not_a_prefix"),
    (lambda: "1.2.3" in S, 'not an IPv4 address: "1.2.3" (3 parts, 4 needed)', "not_an_address"),
    (lambda: S.contains_many(["10.0.0.1", "10.0.0.256"]), 'not an IPv4 address: "10.0.0.256" (part 4 is above 255)', "not_an_address"),
    (lambda: S.contains_many(array.array("q", [1, -1])), "not an IPv4 address: a negative integer at index 1 (0 to 4294967295)", "not_an_address"),
    (lambda: S.contains_many(array.array("Q", [2**32])), "not an IPv4 address: 4294967296 at index 0 (0 to 4294967295)", "not_an_address"),
    (lambda: quarvel.parse_many(["1.2.3.4", "1.2.3.4.5"]), 'not an IPv4 address: "1.2.3.4.5" (5 parts, 4 needed)', "not_an_address"),
    (lambda: quarvel.parse_many(["0x1.2.3.4", "1.2.3.256"], "lenient"), 'not an IPv4 address: "1.2.3.256" (part 4 is above 255)', "not_an_address"),
    (lambda: quarvel.summarize_range("10.0.0.9", "10.0.0.1"), 'not an address interval: "10.0.0.9-10.0.0.1" (10.0.0.9 is above 10.0.0.1)', "not_an_interval"),
    (lambda: quarvel.address_space("300.1.1.1"), 'not an IPv4 address: "300.1.1.1" (part 1 is above 255)', "not_an_address"),
    (lambda: quarvel.is_global(""), 'not an IPv4 address: "" (the text is empty)', "not_an_address"),
    # A range missing an end is named as the library's entry readers name it.
    (lambda: quarvel.IPSet(["-1.2.3.4"]), "not a range: \"-1.2.3.4\" (no first address before the '-')", "not_an_interval"),
    (lambda: "10.0.0.0/8 -" in S, "not a range: \"10.0.0.0/8 -\" (no last address after the '-')", "not_an_interval"),
    (lambda: quarvel.collapse(["2001:db8::1 - "]), "not a range: \"2001:db8::1 - \" (no last address after the '-')", "not_an_interval"),
    # A text with a ':' is IPv6 and is refused by the IPv6 reader.
    (lambda: quarvel.IPSet(["1::2::3"]), 'not an IPv6 address: "1::2::3" (two "::")', "not_an_address"),
    (lambda: quarvel.IPSet(["::/129"]), 'not a prefix length: "/129" (0 to 128)', "not_a_prefix"),
    (lambda: quarvel.collapse(["2001:db8::1/32"]), 'not a CIDR block: "2001:db8::1/32" (host bits set; the block is 2001:db8::/32)', "not_a_prefix"),
    (lambda: quarvel.IPSet(["::1-::0"]), 'not an address interval: "::1-::0" (::1 is above ::)', "not_an_interval"),
    (lambda: "::g" in S, 'not an IPv6 address: "::g" (group 1 is not hexadecimal)', "not_an_address"),
    (lambda: S.contains_many(["10.0.0.1", "fe80::1::"]), 'not an IPv6 address: "fe80::1::" (two "::")', "not_an_address"),
    (lambda: quarvel.summarize_range("::2", "::1"), 'not an address interval: "::2-::1" (::2 is above ::1)', "not_an_interval"),
    # A pair of two families is read as the interval text "first-last".
    (lambda: quarvel.summarize_range("1.2.3.4", "::1"), 'not an IPv4 address: "::1" (1 part, 4 needed)', "not_an_address"),
    (lambda: quarvel.IPSet([(ipaddress.ip_address("::1"), "1.2.3.4")]), 'not an IPv6 address: "1.2.3.4" (a dotted quad alone, without IPv6 groups)', "not_an_address"),
]


@pytest.mark.parametrize("call, message, kind", ADDRESS_ERRORS)
def test_refusals_raise_address_error(call: Callable[[], Any], message: str, kind: str) -> None:
    with pytest.raises(quarvel.AddressError) as caught:
        call()
    assert str(caught.value) == message
    assert caught.value.kind == kind
    assert isinstance(caught.value, ValueError)


TYPE_ERRORS: list[tuple[Callable[[], Any], str]] = [
    (lambda: quarvel.IPSet([1]), "an entry must be a str, an ipaddress address or network, a (first, last) pair or an IPSet, not int"),
    (lambda: quarvel.IPSet([("10.0.0.1", "10.0.0.2", "10.0.0.3")]), "an entry must be a str, an ipaddress address or network, a (first, last) pair or an IPSet, not tuple"),
    (lambda: quarvel.IPSet([(1, 2)]), "an address must be a str or an ipaddress address, not int"),
    (lambda: quarvel.IPSet("10.0.0.0/8"), "IPSet takes an iterable of entries, not str"),
    (lambda: quarvel.IPSet(42), "IPSet takes an iterable of entries, not int"),
    (lambda: quarvel.collapse([None]), "an entry must be a str, an ipaddress address or network, a (first, last) pair or an IPSet, not NoneType"),
    (lambda: 10 in S, "`in` takes a str, an ipaddress address or an ipaddress network, not int"),
    (lambda: S.contains_many(5), "contains_many takes a sequence of addresses or a buffer of integers, not int"),
    (lambda: S.contains_many([3.5]), "an address must be a str or an ipaddress address, not float"),
    (lambda: S.contains_many(array.array("d", [1.0])), "contains_many takes a one-dimensional buffer of integers, not format 'd'"),
    (lambda: S.contains_many(memoryview(bytes(16)).cast("I", (2, 2))), "contains_many takes a one-dimensional buffer of integers, not one of 2 dimensions"),
    (lambda: S.contains_many(memoryview(b"\0" * 12).cast("c")), "contains_many takes a one-dimensional buffer of integers, not format 'c'"),
    (lambda: S.contains_many(["10.0.0.1"] * 5000 + [None]), "an address must be a str or an ipaddress address, not NoneType"),
    (lambda: S.contains_many({"10.0.0.1": 1}.items()), "an address must be a str or an ipaddress address, not tuple"),
    (lambda: quarvel.IPSet([["10.0.0.1"]]), "an entry must be a str, an ipaddress address or network, a (first, last) pair or an IPSet, not list"),
    (lambda: quarvel.IPSet([(b"10.0.0.1", 7)]), "an address must be a str or an ipaddress address, not int"),
    (lambda: quarvel.IPSet.from_file(7), "expected str, bytes or os.PathLike object, not int"),
    (lambda: quarvel.parse_many([b"1.2.3.4", 7]), "parse_many takes texts (str or bytes), not int"),
    (lambda: quarvel.explain(7), "explain takes a text (str or bytes), not int"),
    (lambda: quarvel.address_space(None), "an address must be a str or an ipaddress address, not NoneType"),
    (lambda: quarvel.is_global(ipaddress.ip_network("10.0.0.0/8")), "an address must be a str or an ipaddress address, not IPv4Network"),
]


@pytest.mark.parametrize("call, message", TYPE_ERRORS)
def test_wrong_types_raise_type_error(call: Callable[[], Any], message: str) -> None:
    with pytest.raises(TypeError) as caught:
        call()
    assert str(caught.value) == message


def test_operators_with_other_types_are_not_implemented() -> None:
    for op in ["__or__", "__and__", "__sub__", "__xor__", "__ior__", "__iand__", "__isub__", "__ixor__"]:
        assert getattr(S, op)(["10.0.0.1"]) is NotImplemented
    with pytest.raises(TypeError):
        S - ["10.0.0.1"]  # type: ignore[operator]
    with pytest.raises(TypeError):
        S.issubset(["10.0.0.0/8"])  # type: ignore[arg-type]


def test_an_unknown_spelling_is_a_value_error_not_an_address_error() -> None:
    with pytest.raises(ValueError) as caught:
        quarvel.parse_many(["1.2.3.4"], "octal")  # type: ignore[arg-type]
    assert str(caught.value) == 'unknown spelling "octal" (strict, lenient, inet_aton or url)'
    assert not isinstance(caught.value, quarvel.AddressError)


def test_address_error_is_documented_and_catchable_as_value_error() -> None:
    assert issubclass(quarvel.AddressError, ValueError)
    assert quarvel.AddressError.__module__ == "quarvel"
    assert "names the text and the fault" in (quarvel.AddressError.__doc__ or "")
