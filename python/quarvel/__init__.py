"""quarvel: fast, exact sets of IP addresses and address parsers.

The bulk jobs of network automation (collapsing lists of blocks, testing
many addresses against a set, reading address lists) done by quarvel's C++
library, with ipaddress's answers:

>>> import quarvel
>>> quarvel.collapse(["10.0.0.0/25", "10.0.0.128/25", "192.168.1.7"])
['10.0.0.0/24', '192.168.1.7/32']
>>> s = quarvel.IPSet(["10.0.0.0/8"]) - quarvel.IPSet(["10.1.0.0/16"])
>>> "10.2.3.4" in s, "10.1.2.3" in s
(True, False)

Refusals raise AddressError (a ValueError) with the library's message;
values of a wrong type raise TypeError. Every function is safe to call from
many threads, and the bulk ones release the GIL while they work.
"""

from __future__ import annotations

from dataclasses import dataclass
from typing import Dict, Optional, Union

from ._quarvel import (
    AddressError,
    IPSet,
    address_space,
    collapse,
    is_global,
    parse_many,
    summarize_range,
)
from ._quarvel import _explain, _set_from_state

__all__ = [
    "AddressError",
    "Explanation",
    "IPSet",
    "Reading",
    "address_space",
    "collapse",
    "explain",
    "is_global",
    "parse_many",
    "summarize_range",
]

__version__ = "0.1.0"


@dataclass(frozen=True)
class Reading:
    """How one spelling reads a text: the address, or why it refuses the text."""

    spelling: str
    address: Optional[str]
    refusal: Optional[str]


@dataclass(frozen=True)
class Explanation:
    """How every spelling (strict, lenient, inet_aton, url) reads one text."""

    text: Union[str, bytes]
    readings: Dict[str, Reading]
    ambiguous: bool
    """Whether the spellings that take the text give more than one address."""
    canonical: bool
    """Whether the text is its address's canonical text (strict takes it)."""
    refused: bool
    """Whether no spelling takes the text."""
    ambiguity: str
    """A line naming how the readings differ, or '' when they do not."""


def explain(text: Union[str, bytes]) -> Explanation:
    """Return how every spelling reads text as an IPv4 address.

    >>> quarvel.explain("010.1.1.1").readings["inet_aton"].address
    '8.1.1.1'
    """
    rows, ambiguous, canonical, refused, ambiguity = _explain(text)
    readings = {name: Reading(name, address, refusal) for name, address, refusal in rows}
    return Explanation(text, readings, ambiguous, canonical, refused, ambiguity)


def _restore(state: object) -> IPSet:
    """Return the IPSet a pickled state holds (pickle calls this by name)."""
    return _set_from_state(state)
