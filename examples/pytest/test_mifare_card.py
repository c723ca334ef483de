"""A MIFARE card through the reader: what a station checks on every card it tests.

Runs on the emulated reader (``pytest``) and on a real one (``pytest --vqrf32-port COM3``).
"""

from __future__ import annotations

import os

import pytest

import vqrf32
from vqrf32 import Family, Key, RequestMode

KEY = bytes.fromhex(os.environ.get("CARD_KEY", "5E2D9C417A0B"))
WRONG_KEY = bytes(KEY[i] ^ 0xFF for i in range(6))
DATA_BLOCK, VALUE_BLOCK = 4, 5

pytestmark = pytest.mark.card(Family.M1, Family.S70)


@pytest.fixture
def sector_1(reader: vqrf32.Reader):
    """The card selected and sector 1 authenticated with key A; blocks 4 and 5 put back afterwards."""
    reader.card()
    reader.authenticate(block=DATA_BLOCK, key=KEY, kind=Key.A)
    saved = {block: reader.read_block(block) for block in (DATA_BLOCK, VALUE_BLOCK)}
    yield reader
    reader.card()
    reader.authenticate(block=DATA_BLOCK, key=KEY, kind=Key.A)
    for block, data in saved.items():
        reader.write_block(block, data)


def test_request_and_select(reader):
    tag_type = reader.request(RequestMode.ALL)
    serial = reader.anticollision()
    size = reader.select(serial)
    assert vqrf32.family_of(tag_type, size) in (Family.M1, Family.S70)
    assert serial != 0
    reader.halt()
    with pytest.raises(vqrf32.NoCard):
        reader.request(RequestMode.IDLE)  # a halted card answers a request for all cards only
    assert reader.card(RequestMode.ALL) == serial


def test_the_right_key_opens_the_sector(reader):
    reader.card()
    reader.authenticate(block=DATA_BLOCK, key=KEY, kind=Key.A)
    assert len(reader.read_block(DATA_BLOCK)) == 16


def test_a_wrong_key_is_refused(reader):
    reader.card()
    with pytest.raises(vqrf32.AuthenticationFailed):
        reader.authenticate(block=DATA_BLOCK, key=WRONG_KEY, kind=Key.A)
    with pytest.raises(vqrf32.NotSelected):
        reader.read_block(DATA_BLOCK)  # the refusal dropped the selection


def test_a_block_keeps_what_is_written(sector_1):
    pattern = bytes(range(0xA0, 0xB0))
    sector_1.write_block(DATA_BLOCK, pattern)
    assert sector_1.read_block(DATA_BLOCK) == pattern


@pytest.mark.parametrize(
    "start, steps, end",
    [(100, [("increment", 25), ("decrement", 5)], 120), (0, [("decrement", 1)], -1)],
)
def test_value_operations(sector_1, start, steps, end):
    sector_1.init_value(VALUE_BLOCK, start)
    for operation, amount in steps:
        getattr(sector_1, operation)(VALUE_BLOCK, amount)
    assert sector_1.read_value(VALUE_BLOCK) == end


def test_a_value_cannot_overflow(sector_1):
    sector_1.init_value(VALUE_BLOCK, 2**31 - 1)
    with pytest.raises(vqrf32.ValueOverflow):
        sector_1.increment(VALUE_BLOCK, 1)


@pytest.mark.emulated
def test_a_card_taken_away_in_the_middle_of_a_write(reader, emulated_field):
    card = emulated_field.cards()[0]
    reader.card()
    reader.authenticate(block=DATA_BLOCK, key=KEY)
    reader.write_block(DATA_BLOCK, b"before the tear.")
    card.tear_write(leaves="old")
    with pytest.raises(vqrf32.NoCard):
        reader.write_block(DATA_BLOCK, b"never arrives...")
    with pytest.raises(vqrf32.NoCard):
        reader.card()  # gone from the field
    card.put_back()
    reader.card()
    reader.authenticate(block=DATA_BLOCK, key=KEY)
    assert reader.read_block(DATA_BLOCK) == b"before the tear."  # the old data survived


@pytest.mark.emulated
def test_a_card_that_leaves_after_a_few_frames(reader, emulated_field):
    reader.card()
    reader.authenticate(block=DATA_BLOCK, key=KEY)
    emulated_field.cards()[0].leave_after(2)
    reader.read_block(DATA_BLOCK)
    reader.read_block(DATA_BLOCK)
    with pytest.raises(vqrf32.NoCard):
        reader.read_block(DATA_BLOCK)


@pytest.mark.emulated
def test_a_reader_that_falls_silent(reader, emulated_field):
    reader.card()
    with emulated_field.silent():
        with pytest.raises(vqrf32.LinkFailure):
            reader.card()
    assert reader.card() == emulated_field.cards()[0].serial  # back once it answers again
