#!/usr/bin/env python3
"""Answers for IPv6 blocks from Python's ipaddress, one line in, one out.

Each input line is a case; each answer is the blocks, space-separated in
the order ipaddress gives them ("-" for none), or "err" where it raises
ValueError:
  s NET LEN        NET.subnets(new_prefix=LEN)
  u NET LEN        NET.supernet(new_prefix=LEN)
  c NET NET ...    collapse_addresses(NETs)
  x NET NET        sorted(a.address_exclude(b))
  r FIRST LAST     summarize_address_range(FIRST, LAST)
and the set algebra over lists of blocks A and B ("|" between them), built
from collapse_addresses, overlaps and address_exclude alone:
  U A | B   union    I A | B   intersection
  D A | B   A less B N A |     complement of A
"""
import ipaddress
import sys


def intersect(a, b):
    both = [x if x.prefixlen >= y.prefixlen else y
            for x in a for y in b if x.overlaps(y)]
    return ipaddress.collapse_addresses(both)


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
    return ipaddress.collapse_addresses(left)


def algebra(op, args):
    split = args.index("|")
    a = list(ipaddress.collapse_addresses(
        ipaddress.IPv6Network(t) for t in args[:split]))
    b = list(ipaddress.collapse_addresses(
        ipaddress.IPv6Network(t) for t in args[split + 1:]))
    if op == "U":
        return ipaddress.collapse_addresses(a + b)
    if op == "I":
        return intersect(a, b)
    if op == "D":
        return exclude(a, b)
    return exclude([ipaddress.IPv6Network("::/0")], a)


def answer(words):
    op, args = words[0], words[1:]
    net = ipaddress.IPv6Network
    if op == "s":
        return net(args[0]).subnets(new_prefix=int(args[1]))
    if op == "u":
        return [net(args[0]).supernet(new_prefix=int(args[1]))]
    if op == "c":
        return ipaddress.collapse_addresses(net(a) for a in args)
    if op == "x":
        return sorted(net(args[0]).address_exclude(net(args[1])))
    if op == "r":
        first, last = (ipaddress.IPv6Address(a) for a in args)
        return ipaddress.summarize_address_range(first, last)
    if op in ("U", "I", "D", "N"):
        return sorted(algebra(op, args))
    raise SystemExit("unknown case: " + " ".join(words))


def main():
    out = []
    for line in sys.stdin:
        try:
            blocks = [str(b) for b in answer(line.split())]
            out.append(" ".join(blocks) if blocks else "-")
        except ValueError:
            out.append("err")
    sys.stdout.write("\n".join(out) + "\n")


main()
