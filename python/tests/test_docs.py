"""The documentation's example session runs as written, the stubs satisfy
mypy --strict on a typed example, and every public name has a docstring."""

from __future__ import annotations

import doctest
import importlib.util
import os
import pathlib
import re
import site
import subprocess
import sys
import textwrap

import pytest

import quarvel

ROOT = pathlib.Path(os.environ.get("QUARVEL_SOURCE_DIR", pathlib.Path(__file__).resolve().parents[2]))


def test_the_example_session_of_docs_python_md() -> None:
    text = (ROOT / "docs" / "python.md").read_text()
    sessions = re.findall(r"```pycon\n(.*?)```", text, re.S)
    assert sessions, "docs/python.md has no example session"
    parser = doctest.DocTestParser()
    runner = doctest.DocTestRunner(optionflags=doctest.ELLIPSIS)
    for i, session in enumerate(sessions):
        test = parser.get_doctest(session, {}, f"docs/python.md session {i + 1}", "docs/python.md", 0)
        assert test.examples
        runner.run(test)
    assert runner.failures == 0


def test_the_package_docstring_examples() -> None:
    failures, tried = doctest.testmod(quarvel, extraglobs={"quarvel": quarvel})
    assert tried > 0 and failures == 0


def test_every_public_name_has_a_docstring() -> None:
    for name in quarvel.__all__:
        value = getattr(quarvel, name)
        assert (value.__doc__ or "").strip(), name
    for name in dir(quarvel.IPSet):
        if name.startswith("_") and name not in ("__contains__", "__or__", "__len__", "__invert__"):
            continue
        assert (getattr(quarvel.IPSet, name).__doc__ or "").strip(), f"IPSet.{name}"
    assert "IPSet(entries=(), *, strict=True)" in (quarvel.IPSet.__doc__ or "")


TYPED_EXAMPLE = textwrap.dedent(
    """
    import array
    import ipaddress
    from typing import List

    import quarvel

    s: quarvel.IPSet = quarvel.IPSet(["10.0.0.0/8", ipaddress.ip_network("192.168.0.0/16")])
    s |= quarvel.IPSet([("10.0.0.1", ipaddress.ip_address("10.0.0.9"))])
    blocks: List[str] = (s - ~s).prefixes()
    networks: List[ipaddress.IPv4Network | ipaddress.IPv6Network] = s.prefixes(as_objects=True)
    s6 = quarvel.IPSet(["2001:db8::/32", ipaddress.ip_network("::/0"), ("::1", ipaddress.ip_address("::9"))])
    v6: List[ipaddress.IPv6Network] = [n for n in (s | s6).prefixes(as_objects=True) if isinstance(n, ipaddress.IPv6Network)]
    pairs = s6.ranges(as_objects=True)
    six: List[str] = quarvel.summarize_range("::1", ipaddress.ip_address("::9"))
    flags: List[bool] = s.contains_many(["10.1.2.3"])
    view: memoryview = s.contains_many(array.array("I", [1, 2]))
    packed: memoryview = s.contains_many(["10.1.2.3", "::1"], as_buffer=True)
    count: int = s.num_addresses
    values: "array.array[int]" = quarvel.parse_many(["1.2.3.4"], spelling="inet_aton")
    collapsed: List[str] = quarvel.collapse(["10.0.0.0/25", "10.0.0.128/25"])
    space: str = quarvel.address_space("10.0.0.1")
    reach: bool = quarvel.is_global(ipaddress.ip_address("8.8.8.8"))
    reading = quarvel.explain("010.1.1.1").readings["strict"]
    refusal: str | None = reading.refusal
    try:
        quarvel.IPSet.from_file("list.txt", strict=True)
    except quarvel.AddressError as e:
        kind: str = e.kind
    """
)


@pytest.mark.skipif(importlib.util.find_spec("mypy") is None, reason="mypy is not installed")
def test_the_stubs_pass_mypy_strict_on_a_typed_example(tmp_path: pathlib.Path) -> None:
    example = tmp_path / "example.py"
    example.write_text(TYPED_EXAMPLE)
    package = pathlib.Path(quarvel.__file__).resolve().parent.parent
    # An installed package is found through its site (mypy refuses a site
    # in MYPYPATH); one in a build tree through MYPYPATH.
    sites = {pathlib.Path(p).resolve() for p in site.getsitepackages() + [site.getusersitepackages()]}
    env = dict(os.environ) if package in sites else dict(os.environ, MYPYPATH=str(package))
    done = subprocess.run(
        [sys.executable, "-m", "mypy", "--strict", "--no-incremental", "--cache-dir", str(tmp_path / "cache"), str(example)],
        capture_output=True, text=True, env=env, cwd=tmp_path,
    )
    assert done.returncode == 0, done.stdout + done.stderr
    # And the stubs are not so loose that anything passes.
    example.write_text("import quarvel\nx: int = quarvel.collapse(['10.0.0.0/8'])\n")
    done = subprocess.run(
        [sys.executable, "-m", "mypy", "--strict", "--no-incremental", "--cache-dir", str(tmp_path / "cache"), str(example)],
        capture_output=True, text=True, env=env, cwd=tmp_path,
    )
    assert done.returncode == 1 and "Incompatible types in assignment" in done.stdout
