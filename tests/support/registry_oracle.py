"""Classifies IPv4 addresses with Python's ipaddress, for registry_test.

Reads one dotted address per line on standard input. Prints the Python
version on the first line, then one line per address of seven digits (1 for
true, 0 for false): is_private, is_global, is_loopback, is_link_local,
is_multicast, is_reserved, is_unspecified.
"""
import ipaddress
import platform
import sys


def main():
    out = [platform.python_version()]
    for line in sys.stdin:
        text = line.strip()
        if not text:
            continue
        a = ipaddress.IPv4Address(text)
        flags = (a.is_private, a.is_global, a.is_loopback, a.is_link_local,
                 a.is_multicast, a.is_reserved, a.is_unspecified)
        out.append("".join("1" if f else "0" for f in flags))
    sys.stdout.write("\n".join(out) + "\n")


main()
