"""IPSet.from_file reads a list as the calculator's aggregate does: the same
blocks from the same file, and the same FILE:LINE message for a bad line."""

from __future__ import annotations

import ipaddress
import os
import pathlib
import random
import subprocess

import pytest

import model
import quarvel

CLI = os.environ.get("QUARVEL_CLI")
needs_cli = pytest.mark.skipif(not CLI or not os.path.exists(CLI), reason="the calculator is not built")


def aggregate(path: pathlib.Path, *flags: str) -> subprocess.CompletedProcess[str]:
    assert CLI is not None
    return subprocess.run([CLI, "aggregate", *flags, str(path)], capture_output=True, text=True)


def random_line(rng: random.Random) -> str:
    kind = rng.randrange(10)
    block = model.random_block(rng, 10 << 24, 16)
    if kind == 0:
        return ""
    if kind == 1:
        return "# a comment"
    if kind == 2:
        return f"  {block}\t# note"
    if kind == 3:
        first = rng.getrandbits(32)
        last = min(first + rng.getrandbits(12), 2**32 - 1)
        return f"{ipaddress.IPv4Address(first)} - {ipaddress.IPv4Address(last)}"
    if kind == 4:  # host bits set: the whole block, unless strict
        n = ipaddress.IPv4Network(block)
        if n.prefixlen < 32:
            return f"{n.network_address + 1}/{n.prefixlen}"
    return block.removesuffix("/32") if rng.random() < 0.5 else block


@needs_cli
def test_from_file_equals_aggregate_over_random_lists(tmp_path: pathlib.Path) -> None:
    rng = random.Random(9)
    for case in range(60):
        lines = [random_line(rng) for _ in range(rng.randint(0, 300))]
        ending = rng.choice(["\n", "\r\n"])
        text = ending.join(lines) + (ending if rng.random() < 0.5 else "")
        path = tmp_path / f"list{case}.txt"
        path.write_bytes(text.encode())
        done = aggregate(path)
        assert done.returncode == 0, done.stderr
        assert quarvel.IPSet.from_file(path).prefixes() == done.stdout.split()
        strict = aggregate(path, "--strict")
        try:
            got = quarvel.IPSet.from_file(str(path), strict=True).prefixes()
        except quarvel.AddressError as e:
            assert strict.returncode != 0 and strict.stderr.strip() == f"quarvel: {e}"
        else:
            assert strict.returncode == 0 and got == strict.stdout.split()


@needs_cli
@pytest.mark.parametrize(
    "content",
    [
        b"10.0.0.0/8\nbad\n",
        b"10.0.0.0/8\r\n\r\n10.0.0.1-10.0.0.0\r\n",
        b"# only\n10.0.0.0/33",
        b"1.2.3.4 5.6.7.8\n",
        b"10.0.0.0/8\n\xff\xfe\n",
        b"1.2.3.4\n" + b"9" * 70000 + b"\n",
    ],
)
def test_a_bad_line_is_named_as_aggregate_names_it(tmp_path: pathlib.Path, content: bytes) -> None:
    path = tmp_path / "bad.txt"
    path.write_bytes(content)
    done = subprocess.run([CLI or "", "aggregate", str(path)], capture_output=True)
    assert done.returncode != 0
    with pytest.raises(quarvel.AddressError) as caught:
        quarvel.IPSet.from_file(path)
    assert done.stderr.decode("utf-8", "replace").strip() == f"quarvel: {caught.value}"
    assert str(caught.value).startswith(f"{path}:")


def test_a_byte_order_mark_opens_a_file_and_nowhere_else(tmp_path: pathlib.Path) -> None:
    path = tmp_path / "bom.txt"
    path.write_bytes(b"\xef\xbb\xbf10.0.0.1\r\n10.0.0.2")
    assert quarvel.IPSet.from_file(path).prefixes() == ["10.0.0.1/32", "10.0.0.2/32"]
    path.write_bytes(b"10.0.0.1\n\xef\xbb\xbf10.0.0.2\n")
    with pytest.raises(quarvel.AddressError) as caught:
        quarvel.IPSet.from_file(path)
    assert str(caught.value).startswith(f"{path}:2: not an IPv4 address: ")


def test_a_line_counts_without_its_ending(tmp_path: pathlib.Path) -> None:
    path = tmp_path / "long.txt"
    line = b" " * (65536 - 8) + b"10.0.0.1"
    path.write_bytes(line + b"\r\n" + line + b"\n")
    assert quarvel.IPSet.from_file(path).prefixes() == ["10.0.0.1/32"]
    path.write_bytes(b" " + line + b"\r\n")
    with pytest.raises(quarvel.AddressError) as caught:
        quarvel.IPSet.from_file(path)
    assert str(caught.value) == f"{path}:1: line longer than 64 KiB; no entry is that long"


def test_from_file_refusals(tmp_path: pathlib.Path) -> None:
    with pytest.raises(FileNotFoundError) as missing:
        quarvel.IPSet.from_file(tmp_path / "absent.txt")
    assert missing.value.filename == tmp_path / "absent.txt"
    with pytest.raises(IsADirectoryError):
        quarvel.IPSet.from_file(tmp_path)
    with pytest.raises(TypeError):
        quarvel.IPSet.from_file(7)  # type: ignore[arg-type]
    (tmp_path / "six.txt").write_text("10.0.0.0/8\n2001:db8::/32\n2001:db8::1/32 # host bits\n::1-::0\n")
    with pytest.raises(quarvel.AddressError) as caught:
        quarvel.IPSet.from_file(os.fsencode(tmp_path / "six.txt"), strict=True)
    assert str(caught.value) == f'{tmp_path}/six.txt:3: not a CIDR block: "2001:db8::1/32" (host bits set; the block is 2001:db8::/32)'
    assert caught.value.kind == "not_a_prefix"
    with pytest.raises(quarvel.AddressError) as caught:
        quarvel.IPSet.from_file(tmp_path / "six.txt")
    assert str(caught.value) == f'{tmp_path}/six.txt:4: not an address interval: "::1-::0" (::1 is above ::)'
    assert caught.value.kind == "not_an_interval"
    (tmp_path / "empty.txt").write_bytes(b"")
    assert quarvel.IPSet.from_file(tmp_path / "empty.txt") == quarvel.IPSet()


@needs_cli
def test_from_file_equals_aggregate_over_damaged_files(tmp_path: pathlib.Path) -> None:
    # Random lists with random bytes put in: NULs, bytes that are not UTF-8,
    # stray CRs, blanks, '#', dashes and slashes. Each file gives the same
    # blocks as aggregate or the same message; no ':' is put in, so no line
    # turns IPv6 whatever the calculator's families.
    rng = random.Random(10)
    noise = [b"\x00", b"\xff", b"\xc3", b"\xef\xbb\xbf", b"\r", b" ", b"\t", b"#", b"-", b"/", b".", b"0", b"9", b"\n"]
    outcomes = set()
    for case in range(80):
        lines = [random_line(rng) for _ in range(rng.randint(0, 40))]
        data = bytearray("\n".join(lines).encode())
        for _ in range(rng.choice([0, 1, 1, 2, 4])):
            at = rng.randrange(len(data) + 1)
            data[at:at] = rng.choice(noise)
        path = tmp_path / f"damaged{case}.txt"
        path.write_bytes(bytes(data))
        for flags in ([], ["--strict"]):
            done = subprocess.run([CLI or "", "aggregate", *flags, str(path)], capture_output=True)
            try:
                got = quarvel.IPSet.from_file(path, strict=bool(flags)).prefixes()
            except quarvel.AddressError as e:
                assert done.returncode != 0, (bytes(data), flags, str(e))
                message = done.stderr.decode("utf-8", "replace").strip()
                assert message == f"quarvel: {e}"
                outcomes.add("refused")
            else:
                assert done.returncode == 0, (bytes(data), flags, done.stderr)
                assert got == done.stdout.decode().split()
                outcomes.add("read")
    assert outcomes == {"read", "refused"}
