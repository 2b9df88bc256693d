"""Python's ipaddress as an oracle for addresses of either family.

Each input line is an address text; each output line is the address's
version, its reverse pointer and its exploded text, or "err".
"""
import ipaddress
import sys

for line in sys.stdin:
    text = line.rstrip("\n")
    try:
        address = ipaddress.ip_address(text)
    except ValueError:
        print("err")
        continue
    print(address.version, address.reverse_pointer, address.exploded)
