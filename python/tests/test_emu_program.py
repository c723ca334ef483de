"""The binding over a real serial line: vqrf32-emu on a pseudo-terminal."""

from __future__ import annotations

import os
import select
import subprocess
import time

import pytest

import vqrf32
from vqtest_support import KEY, ROOT, SERIAL

PROGRAM = os.environ.get("VQRF32_EMU_PROGRAM", str(ROOT / "build" / "release" / "reader" / "vqrf32-emu"))


def read_line(process: subprocess.Popen, timeout: float) -> str:
    deadline = time.monotonic() + timeout
    line = b""
    while not line.endswith(b"\n"):
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([process.stdout], [], [], left)[0]:
            raise TimeoutError(f"vqrf32-emu printed no line within {timeout} s (so far {line!r})")
        chunk = os.read(process.stdout.fileno(), 1)
        if not chunk:
            raise EOFError(f"vqrf32-emu ended: {process.stderr.read().decode(errors='replace')}")
        line += chunk
    return line.decode().strip()


@pytest.fixture
def emu_line():
    """vqrf32-emu on a new pseudo-terminal with one MIFARE One: (process, the terminal's path)."""
    if not os.access(PROGRAM, os.X_OK):
        pytest.skip(f"no vqrf32-emu at {PROGRAM} (VQRF32_EMU_PROGRAM names it)")
    process = subprocess.Popen(
        [PROGRAM, "--pty", "--baud", "115200", "--cards", "m1"],
        stdin=subprocess.PIPE,
        stdout=subprocess.PIPE,
        stderr=subprocess.PIPE,
    )
    try:
        yield process, read_line(process, 10)
    finally:
        process.terminate()
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
        for stream in (process.stdin, process.stdout, process.stderr):
            stream.close()


def command(process: subprocess.Popen, text: str) -> None:
    process.stdin.write(text.encode() + b"\n")
    process.stdin.flush()
    assert read_line(process, 10) == f"ok {text}"


def test_a_card_over_a_pseudo_terminal(emu_line):
    process, path = emu_line
    assert path.startswith("/dev/")
    with vqrf32.open(path) as r:
        assert r.port == path
        assert r.card() == SERIAL
        r.authenticate(block=4, key=KEY, kind=vqrf32.Key.A)
        assert r.read_block(4) == bytes(16)
        r.write_block(4, b"over the line..!")
        assert r.read_block(4) == b"over the line..!"
        command(process, "silent")
        with pytest.raises(vqrf32.LinkFailure):
            r.read_block(4)
        command(process, "answer")
        assert r.read_block(4) == b"over the line..!"


def test_the_line_is_held_by_one_reader_at_a_time(emu_line):
    _, path = emu_line
    with vqrf32.open(path):
        with pytest.raises(vqrf32.OpenError) as caught:
            vqrf32.open(path)
    assert caught.value.status == -2
    assert "this program has it open" in caught.value.reason


def test_the_example_suite_at_a_station(emu_line, pytester):
    # A reader on a serial line is a real reader to the suite: the card tests
    # run, the ones that need the emulated reader skip and say why.
    _, path = emu_line
    examples = ROOT / "examples" / "pytest"
    if not examples.is_dir():
        pytest.skip("the example suite is in the source checkout only")
    result = pytester.runpytest(
        "-p", "vqrf32.pytest_plugin", "-p", "no:cacheprovider", "-rs", f"--vqrf32-port={path}", str(examples)
    )
    result.assert_outcomes(passed=7, skipped=3)
    result.stdout.fnmatch_lines([f"SKIPPED * needs the emulated reader; --vqrf32-port is {path}, a real reader"] * 3)
