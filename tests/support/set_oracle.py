#!/usr/bin/env python3
"""A slow model of the calculator's list commands on Python's ipaddress.

Reads a JSON list of cases from the file named by argv[1] and prints a JSON
list of answers, one list of "a.b.c.d/len" texts per case:
  {"op": "aggregate", "files": [PATH, ...]}
  {"op": "intersect" | "exclude", "files": [PATH, PATH]}
  {"op": "range", "first": A, "last": B}
  {"op": "split", "block": "a.b.c.d/len", "length": N}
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
    return [ipaddress.ip_network(text + "/32")]


def read_list(path):
    networks = []
    with open(path) as f:
        for line in f:
            text = line.split("#", 1)[0].strip()
            if text:
                networks.extend(entry_networks(text))
    return list(ipaddress.collapse_addresses(networks))


def intersect(a, b):
    both = []
    for x in a:
        for y in b:
            if x.overlaps(y):
                both.append(x if x.prefixlen >= y.prefixlen else y)
    return list(ipaddress.collapse_addresses(both))


def exclude(a, b):
    left = list(a)
    for y in b:
        kept = []
        for x in left:
            if not x.overlaps(y):
                kept.append(x)
            elif x.prefixlen < y.prefixlen:
                kept.extend(x.address_exclude(y))
        left = kept
    return list(ipaddress.collapse_addresses(left))


def answer(case):
    op = case["op"]
    if op == "aggregate":
        nets = []
        for path in case["files"]:
            nets.extend(read_list(path))
        result = ipaddress.collapse_addresses(nets)
    elif op == "intersect":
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
    return sorted((str(n) for n in result), key=lambda t: ipaddress.ip_network(t))


def main():
    with open(sys.argv[1]) as f:
        cases = json.load(f)
    json.dump([answer(case) for case in cases], sys.stdout)


if __name__ == "__main__":
    main()
