#!/usr/bin/env python3
"""Answers for sets of both families from Python's ipaddress, one line in,
one JSON line out.

Each input line is a case, three fields separated by " ; ":
  A entries ; B entries ; probes
Entries are intervals "first-last" (either family, overlapping);
probes are addresses and blocks "net/len" of either family. Each family is
its own set, built with summarize_address_range and collapse_addresses
alone, so that a mapped ::ffff:a.b.c.d is never the IPv4 a.b.c.d.

The answer holds, for A | B, A & B, A - B, A ^ B and ~A, the set written as
"{a-b, c, ...}": its ranges (adjacent blocks joined), IPv4 first, one
address alone for a range of one; A's blocks ("prefixes") as str() writes
them; A's address count as a decimal text; and for each probe whether A
holds all of it. Addresses of ::ffff:0:0/96 are written with a dotted tail,
as RFC 5952 (section 5) recommends and Python 3.13 does; ipaddress 3.11
writes ::ffff:a00:1.
"""
import bisect
import ipaddress
import json
import sys

from set_oracle import collapse  # the fewest blocks of each family, IPv4 first

SPACES = {4: ipaddress.ip_network("0.0.0.0/0"), 6: ipaddress.ip_network("::/0")}


def text(address):
    if address.version == 6 and address.ipv4_mapped is not None:
        return "::ffff:" + str(address.ipv4_mapped)
    return str(address)


def read(entries):
    networks = []
    for entry in entries.split():
        first, last = (ipaddress.ip_address(t) for t in entry.split("-"))
        networks.extend(ipaddress.summarize_address_range(first, last))
    return collapse(networks)


def ranges(blocks):
    """The ranges [first, last] of collapsed blocks, adjacent ones joined."""
    out = []
    for block in blocks:
        first, last = block.network_address, block.broadcast_address
        if out and out[-1][1].version == first.version and int(out[-1][1]) + 1 == int(first):
            out[-1][1] = last
        else:
            out.append([first, last])
    return out


def written(blocks):
    parts = [text(a) if a == b else text(a) + "-" + text(b) for a, b in ranges(blocks)]
    return "{" + ", ".join(parts) + "}"


def intersect(a, b):
    """Each block of a against the blocks of b it overlaps, found by
    bisection (both lists are collapsed: sorted and disjoint in each
    family); two overlapping blocks nest, so the smaller is their share."""
    both = []
    for version in (4, 6):
        ys = [y for y in b if y.version == version]
        starts = [int(y.network_address) for y in ys]
        for x in (x for x in a if x.version == version):
            j = bisect.bisect_right(starts, int(x.broadcast_address)) - 1
            while j >= 0 and int(ys[j].broadcast_address) >= int(x.network_address):
                both.append(x if x.prefixlen >= ys[j].prefixlen else ys[j])
                j -= 1
    return collapse(both)


def complement(a):
    """The gaps between a's ranges and the ends of each family's space, as
    summarize_address_range gives them (the start is the family's zero
    address plus a number, so that :: stays IPv6)."""
    gaps = []
    for version in (4, 6):
        space = SPACES[version]
        start = int(space.network_address)
        for first, last in ranges(n for n in a if n.version == version):
            if int(first) > start:
                gaps.extend(ipaddress.summarize_address_range(
                    space.network_address + start, first - 1))
            start = int(last) + 1
        if start <= int(space.broadcast_address):
            gaps.extend(ipaddress.summarize_address_range(
                space.network_address + start, space.broadcast_address))
    # The gaps are apart, so their blocks are already the fewest.
    return gaps


def holds(blocks, probe):
    """Whether the blocks hold every address of the probe block."""
    first, last = int(probe.network_address), int(probe.broadcast_address)
    return any(a.version == probe.version and int(a) <= first and last <= int(b)
               for a, b in ranges(blocks))


def answer(line):
    a_text, b_text, probe_text = line.split(" ; ")
    a, b = read(a_text), read(b_text)
    not_a, not_b = complement(a), complement(b)
    probes = [ipaddress.ip_network(p) for p in probe_text.split()]
    return {
        "|": written(collapse(a + b)),
        "&": written(intersect(a, b)),
        "-": written(intersect(a, not_b)),
        "^": written(collapse(intersect(a, not_b) + intersect(b, not_a))),
        "~": written(not_a),
        "prefixes": [text(n.network_address) + "/" + str(n.prefixlen) for n in a],
        "count": str(sum(n.num_addresses for n in a)),
        "contains": [holds(a, p) for p in probes],
    }


def main():
    for line in sys.stdin:
        print(json.dumps(answer(line.rstrip("\n"))))


if __name__ == "__main__":
    main()
