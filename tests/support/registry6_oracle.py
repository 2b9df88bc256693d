"""Python's ipaddress (3.11) as an oracle for the IPv6 registry predicates.

Each input line is an IPv6 address; each output line holds is_global,
is_loopback, is_link_local, is_multicast, is_unspecified (as 0 or 1), then
ipv4_mapped, sixtofour and the Teredo server and client ("-" for none).
"""
import ipaddress
import sys


def text(value):
    return "-" if value is None else str(value)


for line in sys.stdin:
    a = ipaddress.IPv6Address(line.strip())
    flags = [a.is_global, a.is_loopback, a.is_link_local, a.is_multicast, a.is_unspecified]
    teredo = a.teredo or (None, None)
    print(" ".join(str(int(f)) for f in flags), text(a.ipv4_mapped), text(a.sixtofour),
          text(teredo[0]), text(teredo[1]))
