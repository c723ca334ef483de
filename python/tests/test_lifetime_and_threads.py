"""A Reader's life: garbage collection, interpreter shutdown, threads."""

from __future__ import annotations

import gc
import subprocess
import sys
import threading
import warnings

import pytest

import vqrf32
from vqrf32 import _library, emulator
from vqtest_support import KEY, child_env


def test_garbage_collection_closes_an_open_reader_quietly(emulated_field, monkeypatch):
    unraisable = []
    monkeypatch.setattr(sys, "unraisablehook", unraisable.append)
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        r = vqrf32.open("USB")
        handle = r.handle
        cycle = [r]
        cycle.append(cycle)  # only the cycle collector can free it
        del r, cycle
        gc.collect()
    assert unraisable == []
    assert _library.load().vq_getver(handle, bytes(100)) == 9  # closed


def test_a_reader_closed_by_a_reset_is_collected_quietly(emulated_field, monkeypatch):
    unraisable = []
    monkeypatch.setattr(sys, "unraisablehook", unraisable.append)
    r = vqrf32.open("USB")
    emulator.reset()
    del r
    gc.collect()
    assert unraisable == []


def test_a_reader_left_open_at_interpreter_exit():
    script = (
        "import vqrf32\n"
        "KEEP = vqrf32.open('USB')\n"
        "class Holder:\n"
        "    pass\n"
        "Holder.reader = vqrf32.open('USB')\n"  # freed late in shutdown, after module globals
        "print(KEEP.card())\n"
    )
    done = subprocess.run([sys.executable, "-c", script], env=child_env(), capture_output=True, text=True, timeout=60)
    assert done.returncode == 0, done.stderr
    assert done.stdout.strip() == str(0xD43C518A)
    assert done.stderr == ""


def read_many(reader: vqrf32.Reader, block: int, expected: bytes, rounds: int, errors: list) -> None:
    try:
        for _ in range(rounds):
            got = reader.read_block(block)
            if got != expected:
                errors.append(f"block {block}: {got.hex()}")
                return
            if reader.read_value(6) != 1234:
                errors.append("the value of block 6 changed")
                return
    except BaseException as error:  # noqa: BLE001 - reported by the test
        errors.append(repr(error))


def prepare_sector_1(reader: vqrf32.Reader) -> None:
    reader.card()
    reader.authenticate(block=4, key=KEY)
    reader.write_block(4, b"\x44" * 16)
    reader.write_block(5, b"\x55" * 16)
    reader.init_value(6, 1234)


@pytest.mark.parametrize("shared", [False, True], ids=["two handles", "one shared Reader"])
def test_two_threads_read_at_once_without_mixing_results(emulated_field, shared):
    first = vqrf32.open("USB")
    second = first if shared else vqrf32.open("USB")
    try:
        prepare_sector_1(first)  # the card (shared by the handles) is selected and authenticated once
        errors: list = []
        threads = [
            threading.Thread(target=read_many, args=(first, 4, b"\x44" * 16, 3000, errors)),
            threading.Thread(target=read_many, args=(second, 5, b"\x55" * 16, 3000, errors)),
        ]
        for t in threads:
            t.start()
        for t in threads:
            t.join(timeout=60)
        assert errors == []
        assert not any(t.is_alive() for t in threads)
    finally:
        first.close()
        second.close()

