#!/usr/bin/env python3
"""Answers block and set questions with Python's ipaddress, for set_test.

Reads one case a line from the input file and writes one answer a line to
the output file, in the same order:
  collapse N...   the collapsed networks
  exclude N X     N's address_exclude of X, ascending
  summarize A B   summarize_address_range(A, B)
  subnets N L     N.subnets(new_prefix=L)
  supernet N L    N.supernet(new_prefix=L)
  hosts N         the first and last of N.hosts() and their count
Networks are written "a.b.c.d/len", separated by single spaces.
"""
import ipaddress
import sys


def net(text):
    return ipaddress.IPv4Network(text)


def blocks(networks):
    return " ".join(str(n) for n in networks)


def answer(words):
    op, args = words[0], words[1:]
    if op == "collapse":
        return blocks(ipaddress.collapse_addresses(net(a) for a in args))
    if op == "exclude":
        return blocks(sorted(net(args[0]).address_exclude(net(args[1]))))
    if op == "summarize":
        first, last = (ipaddress.IPv4Address(a) for a in args)
        return blocks(ipaddress.summarize_address_range(first, last))
    if op == "subnets":
        return blocks(net(args[0]).subnets(new_prefix=int(args[1])))
    if op == "supernet":
        return str(net(args[0]).supernet(new_prefix=int(args[1])))
    if op == "hosts":
        hosts = list(net(args[0]).hosts())
        return f"{hosts[0]} {hosts[-1]} {len(hosts)}" if hosts else "none"
    raise ValueError(f"unknown case {op}")


def main():
    source, target = sys.argv[1], sys.argv[2]
    with open(source, encoding="ascii") as cases, open(target, "w", encoding="ascii") as out:
        for line in cases:
            out.write(answer(line.split()) + "\n")


if __name__ == "__main__":
    main()
