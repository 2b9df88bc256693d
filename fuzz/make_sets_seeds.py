#!/usr/bin/env python3
"""Writes the seed programs of fuzz_sets into fuzz/corpus/fuzz_sets/.

fuzz_sets reads its choices through FuzzedDataProvider, which takes each
integer from the end of the input: a choice in 0..r takes as many bytes as r
needs, most significant first, and reduces them modulo r + 1. Program.emit
writes the choices in the order the target reads them, so that each seed is
a readable program. The seeds are listed in the corpus's README.
"""
import os
import sys


# Choices of the target, named as it names them.
BOTTOM, TOP, MIDDLE, ANY = 0, 1, 2, 3
BUILD, UNITE, INTERSECT, SUBTRACT, COMPLEMENT, QUERY, COMPARE, BLOCKS, PREFIXES_OF, ROUND_TRIP = range(10)
ADDRESS, BLOCK, INTERVAL, EDGE, SET = 0, 2, 4, 6, 7


class Program:
    def __init__(self, place, base=0):
        self.tail = bytearray()  # the bytes in the order they are read
        self.base = {BOTTOM: 0, TOP: (1 << 32) - 4096, MIDDLE: (1 << 31) - 2048}.get(place, base)
        self.choose(place, 3)
        if place == ANY:
            self.choose(base, (1 << 32) - 4096)

    def choose(self, value, top):
        """Adds the choice `value` of 0..top."""
        nbytes = 0
        while nbytes < 8 and (top >> (8 * nbytes)) > 0:
            nbytes += 1
        for i in reversed(range(nbytes)):
            self.tail.append((value >> (8 * i)) & 0xFF)
        return self

    def u16(self, value):
        return self.choose(value, 0xFFFF)

    def data(self):
        return bytes(reversed(self.tail))


def register(p, r):
    p.choose(r, 3)


def offset(p, k):
    """An address at the universe's base + k (k from -64 to 4159)."""
    p.u16(k + 64)


def build(p, r, entries):
    p.choose(BUILD, 9)
    register(p, r)
    p.choose(len(entries), 24)
    for entry in entries:
        kind = entry[0]
        p.choose(kind, 7)
        if kind == ADDRESS:
            p.choose(entry[1], 4095)
        elif kind == BLOCK:
            p.choose(entry[1] - 20, 12)
            # the index among the blocks of that length inside the universe
            size = 1 << (32 - entry[1])
            lowest = (p.base + size - 1) // size * size
            count = (p.base + 4096 - lowest) // size
            if count == 0:
                p.choose(entry[2], 4095)  # no such block: an address instead
            else:
                p.choose(entry[2], count - 1)
        elif kind == INTERVAL:
            p.choose(entry[1], 4095).choose(entry[2], 4095)
        elif kind == EDGE:  # ("everything") or a reversed interval
            p.choose(1 if entry[1] == "everything" else 0, 1)
            p.choose(entry[2], 4095).choose(entry[3], 4095)
        else:
            register(p, entry[1])


def binary(p, op, a, b, to):
    p.choose(op, 9)
    register(p, a)
    register(p, b)
    register(p, to)


def query(p, r, address, block_length, block_at, first, last):
    p.choose(QUERY, 9)
    register(p, r)
    offset(p, address)
    p.choose(block_length, 32)
    offset(p, block_at)
    offset(p, first)
    offset(p, last)


def blocks(p, length, at, sub, index, up, other_length, other_at):
    p.choose(BLOCKS, 9)
    p.choose(length, 32)
    offset(p, at)
    p.choose(sub + 2, 36)
    if length <= sub <= 32:
        top = (1 << (sub - length)) - 1
        if top > 0:
            p.choose(index, top)
    p.choose(up + 2, 36)
    p.choose(other_length, 32)
    offset(p, other_at)


def seeds():
    out = {}
    for name, place in (("bottom", BOTTOM), ("top", TOP), ("middle", MIDDLE)):
        p = Program(place)
        build(p, 0, [(ADDRESS, 0), (ADDRESS, 4095), (BLOCK, 24, 3), (INTERVAL, 100, 900)])
        build(p, 1, [(INTERVAL, 0, 4095), (ADDRESS, 17)])
        binary(p, SUBTRACT, 1, 0, 2)
        binary(p, UNITE, 0, 2, 3)
        p.choose(COMPLEMENT, 9)
        register(p, 3)
        register(p, 3)
        query(p, 3, -1, 20, 0, -64, 4159)
        p.choose(ROUND_TRIP, 9)
        register(p, 2)
        out["edges-" + name] = p
    p = Program(BOTTOM)
    build(p, 0, [(EDGE, "everything", 0, 0)])
    p.choose(COMPLEMENT, 9)
    register(p, 0)
    register(p, 1)
    p.choose(COMPARE, 9)
    register(p, 0)
    register(p, 1)
    out["whole-space"] = p
    p = Program(TOP)
    build(p, 0, [(EDGE, "reversed", 10, 5), (ADDRESS, 7), (ADDRESS, 8), (ADDRESS, 6)])
    binary(p, INTERSECT, 0, 0, 0)
    out["reversed-and-adjacent"] = p
    p = Program(ANY, 0x12345678)
    build(p, 0, [(BLOCK, 20, 0), (INTERVAL, 1, 4094)])
    build(p, 1, [(SET, 0), (ADDRESS, 0)])
    binary(p, SUBTRACT, 1, 0, 2)
    p.choose(PREFIXES_OF, 9)
    offset(p, 3)
    offset(p, 4000)
    out["any-base"] = p
    p = Program(TOP)
    blocks(p, 20, 4095, 32, 4095, 0, 32, 4159)
    blocks(p, 0, 0, 33, 0, 1, 32, 0)
    out["blocks-top"] = p
    p = Program(BOTTOM)
    blocks(p, 32, -64, 32, 0, 32, 1, 4095)
    blocks(p, 31, 0, 31, 0, -1, 0, 1)
    out["blocks-bottom"] = p
    return out


def main():
    here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "fuzz_sets")
    for name, program in seeds().items():
        with open(os.path.join(here, name), "wb") as f:
            f.write(program.data())
    return 0


if __name__ == "__main__":
    sys.exit(main())
