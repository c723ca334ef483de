"""Shared fixtures of the binding's tests. They run on the emulated reader."""

from __future__ import annotations

import pytest

import vqrf32
from vqtest_support import KEY

pytest_plugins = ["pytester", "vqrf32.pytest_plugin"]


@pytest.fixture
def card_reader(reader: vqrf32.Reader, emulated_field) -> vqrf32.Reader:
    """The reader with the default MIFARE One selected and sector 1 (blocks 4-7) authenticated."""
    reader.card()
    reader.authenticate(block=4, key=KEY)
    return reader


@pytest.fixture
def exchanges():
    """Every exchange with a reader while the test runs, as vqrf32.Exchange objects."""
    seen: list = []
    with vqrf32.watch(seen.append):
        yield seen


def pytest_configure(config: pytest.Config) -> None:
    # Loaded now, while a relative VQRF32_LIBRARY still names it: pytester's
    # inner runs change the working folder.
    vqrf32.library_path()
