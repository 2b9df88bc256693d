#!/usr/bin/env python3
"""A slow model of the calculator's list commands on Python's ipaddress, on
lists of either family or both: each family is computed apart, IPv4 first.

Reads a JSON list of cases from the file named by argv[1] and prints a JSON
list of answers, one list of output lines per case:
  {"op": "aggregate", "files": [PATH, ...]}
  {"op": "intersect" | "exclude" | "diff", "files": [PATH, PATH]}
  {"op": "contains", "files": [PATH], "entries": [TEXT, ...]}
  {"op": "range", "first": A, "last": B}
  {"op": "split", "block": "address/len", "length": N}
Blocks are written "address/len", IPv6 ones as RFC 5952 writes them; diff
answers "< block" and "> block" lines, each family in address order;
contains answers "TEXT is in PATH" or "TEXT is not in PATH".
"""
import ipaddress
import json
import sys


def entry_networks(text):
    if "/" in text:
        return [ipaddress.ip_network(text, strict=False)]
    if "-" in text:
        first, last = (part.strip() for part in text.split("-"))
        return list(ipaddress.summarize_address_range(
            ipaddress.ip_address(first), ipaddress.ip_address(last)))
    return [ipaddress.ip_network(text)]


def collapse(networks):
    """The fewest blocks of the networks, IPv4 first, each family apart."""
    result = []
    for version in (4, 6):
        result.extend(ipaddress.collapse_addresses(
            n for n in networks if n.version == version))
    return result


def read_list(path):
    networks = []
    with open(path) as f:
        for line in f:
            text = line.split("#", 1)[0].strip()
            if text:
                networks.extend(entry_networks(text))
    return collapse(networks)


def intersect(a, b):
    both = []
    for x in a:
        for y in b:
            if x.version == y.version and x.overlaps(y):
                both.append(x if x.prefixlen >= y.prefixlen else y)
    return collapse(both)


def exclude(a, b):
    left = list(a)
    for y in b:
        kept = []
        for x in left:
            if x.version != y.version or not x.overlaps(y):
                kept.append(x)
            elif x.prefixlen < y.prefixlen:
                kept.extend(x.address_exclude(y))
        left = kept
    return collapse(left)


def text(network):
    """The block as RFC 5952 writes it: an IPv4-mapped address in mixed
    notation, which Python writes so from 3.13 only."""
    mapped = network.network_address.ipv4_mapped if network.version == 6 else None
    if mapped is not None:
        return "::ffff:%s/%d" % (mapped, network.prefixlen)
    return str(network)


def key(network):
    return (network.version, network.network_address)


def answer(case):
    op = case["op"]
    if op == "aggregate":
        nets = []
        for path in case["files"]:
            nets.extend(read_list(path))
        return [text(n) for n in collapse(nets)]
    if op == "diff":
        a, b = (read_list(p) for p in case["files"])
        sides = [(key(n), "< " + text(n)) for n in exclude(a, b)]
        sides += [(key(n), "> " + text(n)) for n in exclude(b, a)]
        return [line for _, line in sorted(sides)]
    if op == "contains":
        path = case["files"][0]
        nets = read_list(path)
        lines = []
        for entry in case["entries"]:
            inside = all(any(e.version == n.version and e.subnet_of(n) for n in nets)
                         for e in entry_networks(entry))
            lines.append(entry + (" is in " if inside else " is not in ") + path)
        return lines
    if op == "intersect":
        result = intersect(*(read_list(p) for p in case["files"]))
    elif op == "exclude":
        result = exclude(*(read_list(p) for p in case["files"]))
    elif op == "range":
        result = ipaddress.summarize_address_range(
            ipaddress.ip_address(case["first"]), ipaddress.ip_address(case["last"]))
    elif op == "split":
        result = ipaddress.ip_network(case["block"]).subnets(new_prefix=case["length"])
    else:
        raise ValueError(op)
    return [text(n) for n in sorted(result, key=key)]


def main():
    with open(sys.argv[1]) as f:
        cases = json.load(f)
    json.dump([answer(case) for case in cases], sys.stdout)


if __name__ == "__main__":
    main()
