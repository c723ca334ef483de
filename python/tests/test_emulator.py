"""The emulated reader's controls: the field, the cards and the faults."""

from __future__ import annotations

import pytest

import vqrf32
from vqrf32 import Family, emulator
from vqtest_support import KEY, SERIAL


def test_the_default_field_and_a_fresh_card(emulated_field):
    (card,) = emulator.cards()
    assert (card.kind, card.family, card.serial, card.halted) == ("m1", Family.M1, SERIAL, False)
    assert (card.block_count, card.block_size) == (64, 16)
    assert card.read(0)[:4] == SERIAL.to_bytes(4, "little")
    assert card.read(7) == KEY + bytes.fromhex("FF078069") + KEY  # a trailer as stored
    assert emulator.cards_aside() == []


def test_placing_and_removing_cards(emulated_field):
    emulator.clear()
    assert emulator.cards() == []
    s70 = emulator.place("S70", 0x01020304)
    typeb = emulator.place("typeb")
    ul = emulator.place(Family.ULTRALIGHT)
    assert emulator.cards() == [s70, typeb, ul]
    assert (s70.kind, s70.serial, s70.block_count) == ("s70", 0x01020304, 256)
    assert (typeb.family, typeb.serial) == (None, 0x903F612A)
    assert (ul.block_count, ul.block_size, len(ul.read(4))) == (16, 4, 4)
    typeb.remove()
    assert emulator.cards() == [s70, ul] and not typeb.in_field
    with pytest.raises(emulator.NoSuchCard):
        typeb.serial
    assert "gone" in repr(typeb)


@pytest.mark.parametrize(
    "call, words",
    [
        (lambda: emulator.place("floppy"), "no card kind is named 'floppy'"),
        (lambda: emulator.place(7), "kind must be a str or a Family"),
        (lambda: emulator.place_image("m1", bytes(1000)), "no m1 card has an image of 1000 bytes"),
        (lambda: emulator.place_image("pro", bytes(1024)), "no pro card has an image of 1024 bytes"),
        (lambda: emulator.cards()[0].read(64), "block 64 is outside the card"),
        (lambda: emulator.cards()[0].write(1, bytes(4)), "data must be 16 bytes, not 4"),
        (lambda: emulator.cards()[0].tear_write("half"), "leaves must be 'old' or 'new'"),
        (lambda: emulator.reader_key(4), "key_set must be 1-3"),
    ],
)
def test_controls_refuse_what_makes_no_sense(emulated_field, call, words):
    with pytest.raises((ValueError, TypeError), match=words):
        call()


def test_a_card_id_beyond_32_bits_is_refused_not_cut_to_another_card(emulated_field):
    (card,) = emulator.cards()
    with pytest.raises(ValueError, match="card_id must be 1-2147483647"):
        emulator.Card(card.id + 2**32).remove()
    assert emulator.cards() == [card]


def test_a_card_from_an_image(reader, emulated_field):
    image = bytearray(1024)
    image[0:4] = bytes.fromhex("8A513CD4")
    image[16 * 4 : 16 * 5] = b"from an image..."
    for trailer in range(3, 64, 4):
        image[16 * trailer : 16 * trailer + 16] = KEY + bytes.fromhex("FF078069") + KEY
    emulator.clear()
    emulator.place_image("m1", bytes(image))
    assert reader.card() == SERIAL
    reader.authenticate(block=4, key=KEY)
    assert reader.read_block(4) == b"from an image..."


def test_a_field_from_text_and_what_it_skipped(emulated_field):
    assert emulator.set_field("m1,bogus,s70:0A1B2C3D") == 2
    assert [(c.kind, c.serial) for c in emulator.cards()] == [("m1", SERIAL), ("s70", 0x0A1B2C3D)]
    assert emulator.field_errors() == ["unknown card kind 'bogus'"]
    assert emulator.set_field("") == 0 and emulator.field_errors() == []


def test_card_memory_written_behind_the_readers_back(reader, emulated_field):
    card = emulator.cards()[0]
    card.write(6, b"\x77" * 16)
    reader.card()
    reader.authenticate(block=4, key=KEY)
    assert reader.read_block(6) == b"\x77" * 16


@pytest.mark.parametrize(
    "leaves, kept", [("old", b"\x11" * 16), ("new", b"\x22" * 16), (emulator.Tear.NEW, b"\x22" * 16)]
)
def test_a_torn_write(card_reader, leaves, kept):
    card = emulator.cards()[0]
    card_reader.write_block(4, b"\x11" * 16)
    card.tear_write(leaves=leaves)
    with pytest.raises(vqrf32.NoCard):
        card_reader.write_block(4, b"\x22" * 16)
    assert emulator.cards() == [] and emulator.cards_aside() == [card]
    assert card.read(4) == kept
    with pytest.raises(vqrf32.NoCard):
        card_reader.card()
    card.put_back()
    assert emulator.cards() == [card]
    card_reader.card()
    card_reader.authenticate(block=4, key=KEY)
    assert card_reader.read_block(4) == kept


def test_a_torn_write_after_some_that_succeed(card_reader):
    card = emulator.cards()[0]
    card.tear_write("old", writes_before=2)
    card_reader.write_block(4, b"\x01" * 16)
    card_reader.write_block(5, b"\x02" * 16)
    with pytest.raises(vqrf32.NoCard):
        card_reader.write_block(6, b"\x03" * 16)
    assert [card.read(b) for b in (4, 5, 6)] == [b"\x01" * 16, b"\x02" * 16, bytes(16)]


def test_a_stuck_block_acknowledges_and_keeps_nothing(card_reader):
    card = emulator.cards()[0]
    card.stuck(5)
    card_reader.write_block(5, b"\x99" * 16)  # acknowledged
    assert card_reader.read_block(5) == bytes(16)
    card.stuck(5, False)
    card_reader.write_block(5, b"\x99" * 16)
    assert card_reader.read_block(5) == b"\x99" * 16


@pytest.mark.parametrize("frames", [0, 1, 3])
def test_a_card_leaves_after_n_frames(card_reader, frames):
    emulator.cards()[0].leave_after(frames)
    for _ in range(frames):
        card_reader.read_block(4)
    with pytest.raises(vqrf32.NoCard):
        card_reader.read_block(4)
    assert emulator.cards() == []


def test_a_silent_reader(reader, emulated_field):
    with emulator.silent():
        with pytest.raises(vqrf32.LinkFailure) as caught:
            reader.card()
        assert caught.value.status == 8
    assert reader.card() == SERIAL
    emulator.silent(True)
    with pytest.raises(vqrf32.LinkFailure):
        reader.version()
    emulator.silent(False)
    assert reader.version()


def test_a_power_cycle_wakes_halted_cards_and_ends_authentication(card_reader):
    card = emulator.cards()[0]
    card_reader.halt()
    assert card.halted
    card_reader.change_baud(57600)
    emulator.power_cycle()
    assert not card.halted
    state = emulator.reader_state()
    assert (state.baud, state.next_baud) == (57600, 57600)


def test_a_reader_that_answers_at_one_rate_only(emulated_field):
    emulator.answer_only_at_baud(9600)
    with pytest.raises(vqrf32.OpenError) as caught:
        vqrf32.open("USB", 115200)
    assert caught.value.status == -3
    with vqrf32.open("USB", 9600) as r:
        assert r.card() == SERIAL


def test_fail_call_fails_the_nth_call(card_reader):
    emulator.fail_call("vq_read", 2, vqrf32.NoCard)
    emulator.fail_call("vq_write", 1, 8)
    assert card_reader.read_block(4) == bytes(16)
    with pytest.raises(vqrf32.NoCard):
        card_reader.read_block(4)
    assert card_reader.read_block(4) == bytes(16)
    with pytest.raises(vqrf32.LinkFailure):
        card_reader.write_block(4, bytes(16))
    assert emulator.cards()[0].read(4) == bytes(16)


def test_fail_call_makes_an_open_fail(emulated_field):
    emulator.fail_call("vq_open", 1, -3)
    with pytest.raises(vqrf32.OpenError) as caught:
        vqrf32.open("USB")
    assert caught.value.status == -3
    vqrf32.open("USB").close()


@pytest.mark.parametrize(
    "operation, nth, status, words",
    [
        ("read_block", 1, 1, "no operation of vqrf32.h is named 'read_block'"),
        ("vq_read", 0, 1, "nth must be 1 or more, not 0"),
        ("vq_read", 1, 70000, "status 70000 is out of range"),
        ("vq_read", 1, 0, "status 0 is success"),
    ],
)
def test_fail_call_refusals_say_why(emulated_field, operation, nth, status, words):
    with pytest.raises(ValueError, match=words):
        emulator.fail_call(operation, nth, status)


def test_reader_keys(reader, emulated_field):
    assert emulator.reader_key() == KEY
    reader.load_key(vqrf32.Key.B, 63, bytes(range(6)), key_set=3)
    assert emulator.reader_key(3, vqrf32.Key.B, 63) == bytes(range(6))
    assert emulator.reader_key(3, vqrf32.Key.A, 63) == KEY


def test_reader_state(emulated_field):
    state = emulator.reader_state()
    assert state.version == "10 TAPLAB emulated reader"
    assert (state.rf_mode, state.rf_on, state.address, state.baud) == (0x41, True, 1, 115200)
    assert len(state.eeprom) == 512 and state.beeps == []
    assert state.raw["cpu_seat"] == state.cpu_seat


@pytest.mark.parametrize(
    "port, usb_device, emulated",
    [
        ("USB", None, True),
        ("usb", "", True),
        ("USB", "/dev/ttyUSB0", False),
        ("COM1", None, False),
        ("/dev/pts/5", None, False),
    ],
)
def test_is_emulated(monkeypatch, port, usb_device, emulated):
    if usb_device is None:
        monkeypatch.delenv("VQRF32_USB", raising=False)
    else:
        monkeypatch.setenv("VQRF32_USB", usb_device)
    assert emulator.is_emulated(port) is emulated
