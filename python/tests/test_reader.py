"""Every operation of a Reader on the emulated reader."""

from __future__ import annotations

import datetime

import pytest

import vqrf32
from vqrf32 import Family, Key, RequestMode, emulator
from vqtest_support import KEY, SERIAL


def test_the_first_script_works_as_it_stands(emulated_field):
    with vqrf32.open("USB") as r:
        serial = r.card()  # request, anticollision and select: the serial number as an int
        r.authenticate(block=4, key=bytes.fromhex("5E2D9C417A0B"), kind=vqrf32.Key.A)
        data = r.read_block(4)  # 16 bytes
        r.write_block(4, bytes(16))
    assert serial == SERIAL
    assert data == bytes(16)
    assert r.closed


# -- finding cards ----------------------------------------------------------------------

FOUR_BYTE_SERIALS = [Family.M1, Family.LIGHT, Family.S70, Family.PRO, Family.FM11RF32, Family.FM11RF005]


@pytest.mark.parametrize("family", FOUR_BYTE_SERIALS, ids=lambda f: f.kind)
def test_request_anticollision_select_name_the_family(reader, emulated_field, family):
    emulator.clear()
    emulator.place(family, 0x0A1B2C3D)
    tag = reader.request(RequestMode.IDLE)
    serial = reader.anticollision()
    size = reader.select(serial)
    assert (tag, serial, size) == (family.tag_type, 0x0A1B2C3D, family.size)
    assert vqrf32.family_of(tag, size) is family


@pytest.mark.parametrize("family", [Family.DES, Family.ULTRALIGHT], ids=lambda f: f.kind)
def test_seven_byte_serials_take_two_cascade_levels(reader, emulated_field, family):
    emulator.clear()
    emulator.place(family)
    assert reader.request() == family.tag_type
    level1 = reader.anticollision()
    assert level1 & 0xFF == 0x88  # the cascade tag, then the first three serial bytes
    assert reader.select(level1) & 0x04  # more serial to come
    assert reader.select2(reader.anticollision2()) == family.size
    reader.reset_field()
    assert reader.card() == level1


def test_an_shc1102_answers_its_own_request_only(reader, emulated_field):
    emulator.clear()
    emulator.place(Family.SHC1102)
    with pytest.raises(vqrf32.NoCard):
        reader.request()
    assert reader.request_shc1102() == 0x3300
    assert vqrf32.family_of(0x3300) is Family.SHC1102


def test_an_empty_field_has_no_card(reader, emulated_field):
    emulator.clear()
    with pytest.raises(vqrf32.NoCard) as caught:
        reader.card()
    assert caught.value.operation == "vq_card"


def test_a_halted_card_answers_a_request_for_all_cards_only(reader, emulated_field):
    card = emulator.cards()[0]
    reader.card()
    reader.halt()
    assert card.halted
    with pytest.raises(vqrf32.NoCard):
        reader.request(RequestMode.IDLE)
    assert reader.request(RequestMode.ALL) == Family.M1.tag_type


def test_a_field_reset_wakes_a_halted_card_and_off_keeps_it_quiet(reader, emulated_field):
    reader.card()
    reader.halt()
    reader.reset_field(5)
    assert reader.request(RequestMode.IDLE) == Family.M1.tag_type
    reader.reset_field(0)
    assert emulator.reader_state().rf_on is False
    with pytest.raises(vqrf32.NoCard):
        reader.card()
    reader.config_card(vqrf32.RfMode.TYPE_A)
    assert reader.card() == SERIAL


# -- MIFARE blocks, keys and values -----------------------------------------------------


def test_blocks_written_are_stored_on_the_card(card_reader):
    data = bytes(range(0x40, 0x50))
    card_reader.write_block(5, data)
    assert card_reader.read_block(5) == data
    assert emulator.cards()[0].read(5) == data


def test_a_block_accepts_bytearray_and_memoryview(card_reader):
    card_reader.write_block(4, bytearray(b"A" * 16))
    card_reader.write_block(5, memoryview(b"B" * 16))
    assert card_reader.read_block(4) + card_reader.read_block(5) == b"A" * 16 + b"B" * 16


def test_a_wrong_key_is_refused_and_the_card_must_be_found_again(reader, emulated_field):
    reader.card()
    with pytest.raises(vqrf32.AuthenticationFailed) as caught:
        reader.authenticate(block=4, key=bytes(6))
    assert caught.value.operation == "vq_authentication_passaddr"
    with pytest.raises(vqrf32.NotSelected):
        reader.read_block(4)
    reader.card()
    reader.authenticate(block=4, key=KEY)
    assert reader.read_block(4) == bytes(16)


@pytest.mark.parametrize(
    "kind, key_set, mode",
    [(Key.A, 1, 0), (Key.A, 3, 2), (Key.B, 1, 4), (Key.B, 2, 5)],
)
def test_key_kind_and_set_make_the_key_mode(reader, emulated_field, exchanges, kind, key_set, mode):
    reader.card()
    reader.authenticate(block=4, key=KEY, kind=kind, key_set=key_set)
    reader.authenticate(sector=1, kind=kind, key_set=key_set)
    assert [e.request.split()[0] for e in exchanges[-2:]] == [f"keymode={mode}"] * 2


def test_reading_outside_the_authenticated_sector_is_refused(card_reader):
    with pytest.raises(vqrf32.NotSelected):
        card_reader.read_block(8)


def test_block_0_is_read_only(reader, emulated_field):
    reader.card()
    reader.authenticate(block=0, key=KEY)
    assert reader.read_block(0)[:4] == SERIAL.to_bytes(4, "little")
    with pytest.raises(vqrf32.AccessDenied):
        reader.write_block(0, bytes(16))


def test_stored_keys_authenticate_by_sector_and_by_block(reader, emulated_field):
    other = bytes.fromhex("A0A1A2A3A4A5")
    reader.load_key(Key.A, 2, other, key_set=2)
    assert emulator.reader_key(2, Key.A, 2) == other
    assert emulator.reader_key(1, Key.A, 2) == KEY
    reader.card()
    reader.authenticate(sector=2)  # key set 1 still holds the card's key
    reader.card()
    with pytest.raises(vqrf32.AuthenticationFailed):
        reader.authenticate(block=9, key_set=2)  # sector 2, the key that is not the card's
    reader.load_key(Key.A, 2, KEY, key_set=3)
    reader.card()
    reader.authenticate(block=10, key_set=3)
    assert reader.read_block(10) == bytes(16)


def test_values(card_reader):
    card_reader.init_value(5, 100)
    card_reader.increment(5, 7)
    card_reader.decrement(5, 2)
    assert card_reader.read_value(5) == 105
    card_reader.init_value(6, -(2**31))
    assert card_reader.read_value(6) == -(2**31)


@pytest.mark.parametrize(
    "start, operation, amount",
    [(2**31 - 1, "increment", 1), (-(2**31), "decrement", 1)],
)
def test_a_value_that_would_leave_32_bits_is_refused_and_kept(card_reader, start, operation, amount):
    card_reader.init_value(5, start)
    with pytest.raises(vqrf32.ValueOverflow):
        getattr(card_reader, operation)(5, amount)
    card_reader.card()
    card_reader.authenticate(block=5, key=KEY)
    assert card_reader.read_value(5) == start


def test_a_block_that_holds_no_value(card_reader):
    card_reader.write_block(5, bytes(range(16)))
    with pytest.raises(vqrf32.NotAValue):
        card_reader.read_value(5)


def test_s70_large_sectors_by_block(reader, emulated_field):
    emulator.clear()
    card = emulator.place(Family.S70)
    reader.card()
    reader.authenticate(block=200)  # the reader's key memory: sector 36 holds blocks 192-207
    reader.write_block(207 - 1, b"\x5a" * 16)
    assert card.read(206) == b"\x5a" * 16
    assert vqrf32.sector_of(200) == 36 and vqrf32.first_block(36) == 192


# -- the reader itself --------------------------------------------------------------------


def test_version(reader, emulated_field):
    assert reader.version() == "10 TAPLAB emulated reader"


def test_peripherals_reach_the_reader(reader, emulated_field):
    reader.beep(250)
    reader.beep(9)  # below one step: a beep of 0
    reader.display("HELLO")
    reader.display_mode(vqrf32.DisplayMode.DATE)
    reader.control_mode(vqrf32.ControlMode.HOST)
    reader.brightness(15)
    reader.set_clock(datetime.datetime(2026, 12, 13, 22, 1, 2))  # a Sunday
    state = emulator.reader_state()
    assert state.beeps == [25, 0]
    assert state.display == "HELLO"
    assert (state.display_mode, state.control_mode, state.brightness) == (0, 0, 15)
    assert state.clock == "26001213220102"
    assert reader.settings()[:3] == bytes([0, 0, 15])
    assert reader.settings(2, 1) == bytes([15])


def test_user_memory(reader, emulated_field):
    reader.write_memory(500, b"\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c")
    assert reader.read_memory(498, 6) == b"\x00\x00\x01\x02\x03\x04"
    assert emulator.reader_state().eeprom[500:512] == bytes(range(1, 13))
    assert reader.read_memory(0, 0) == b""


def test_address_and_rate(reader, emulated_field):
    reader.change_address(7)
    reader.change_baud(9600)
    state = emulator.reader_state()
    assert (state.address, state.baud, state.next_baud) == (7, 115200, 9600)
    with vqrf32.open("USB", rs485=7) as on_the_bus:
        assert on_the_bus.rs485 == 7
        assert on_the_bus.card() == SERIAL


# -- CPU cards, Type B and the seats ------------------------------------------------------

SELECT_TAPLAB_DF = bytes.fromhex("00A4040C08F05441504C414201")


def test_a_pro_card_answers_apdus(reader, emulated_field):
    emulator.clear()
    emulator.place(Family.PRO)
    reader.card()
    assert reader.pro_reset() == bytes.fromhex("0B7833800254415050524F")
    label = reader.apdu(bytes.fromhex("00B0810010"))  # READ BINARY, short identifier 1 of the MF
    assert label.ok and label.data == b"TAPLAB PRO".ljust(16)
    assert (label.sw, label.sw1, label.sw2) == (0x9000, 0x90, 0x00)
    unknown = reader.apdu(bytes.fromhex("00EE000000"))
    assert unknown.sw == 0x6D00 and not unknown.ok and unknown.data == b""
    reader.pro_halt()
    with pytest.raises(vqrf32.NotSelected):
        reader.apdu(bytes.fromhex("00B0810010"))


def test_long_commands_need_the_chained_form(reader, emulated_field):
    emulator.clear()
    emulator.place(Family.DES)  # a frame size of 64: at most 61 command bytes in one frame
    reader.card()
    reader.pro_reset()
    assert reader.apdu(SELECT_TAPLAB_DF).ok
    data = bytes(range(100))
    update = bytes.fromhex("00D6820064") + data  # UPDATE BINARY of EF 0102, 105 bytes
    with pytest.raises(vqrf32.InvalidArgument):
        reader.apdu(update)
    assert reader.apdu(update, frame_size=32).ok
    back = reader.apdu(bytes.fromhex("00B0820064"))  # the answer comes back whole, chained by the card
    assert back.ok and back.data == data


def test_a_pro_reset_of_a_memory_card_is_not_supported(reader, emulated_field):
    reader.card()
    with pytest.raises(vqrf32.NotSupported):
        reader.pro_reset()


def test_a_type_b_card(reader, emulated_field):
    emulator.clear()
    emulator.place("typeb", 0x11223344)
    reader.config_card(vqrf32.RfMode.TYPE_B)
    assert emulator.reader_state().rf_mode == 0x42
    atqb = reader.request_b()
    assert len(atqb) == 13 and atqb[0] == 0x50
    assert atqb[1:5] == (0x11223344).to_bytes(4, "little")
    with pytest.raises(vqrf32.NoCard):
        reader.attrib(bytes(4))
    reader.request_b(mode=RequestMode.ALL)
    reader.attrib(atqb[1:5], cid=1)
    assert reader.apdu(bytes.fromhex("00B0810010")).data == b"TAPLAB TYPE B".ljust(16)


def test_the_contact_seat(reader, emulated_field):
    reader.select_seat(vqrf32.Seat.CONTACT)
    with pytest.raises(vqrf32.NotSelected):
        reader.seat_apdu(bytes.fromhex("00B0810010"))  # not powered yet
    assert reader.seat_reset() == bytes.fromhex("3B6600005441504C4142")
    answer = reader.seat_apdu(bytes.fromhex("00B0810010"))
    assert answer == vqrf32.Response(b"TAPLAB CPU CARD".ljust(16), 0x9000)
    reader.seat_power_down()
    with pytest.raises(vqrf32.NotSelected):
        reader.seat_apdu(bytes.fromhex("00B0810010"))


def test_sam_slots(reader, emulated_field):
    reader.set_seat_parameters(vqrf32.Seat.SAM2, 1, 0x20)
    reader.select_seat(vqrf32.Seat.SAM2)
    assert emulator.reader_state().cpu_seat == 0x0E
    assert reader.seat_reset().endswith(bytes.fromhex("323236AC"))
    emulator.set_field("m1,sam3:empty")
    reader.select_seat(vqrf32.Seat.SAM3)
    with pytest.raises(vqrf32.NoCard):
        reader.seat_reset()


# -- memory cards of 4-byte blocks, Ultralight --------------------------------------------


def test_an_shc1102(reader, emulated_field):
    emulator.clear()
    card = emulator.place(Family.SHC1102, 0x0A1B2C3D)
    reader.request_shc1102()
    with pytest.raises(vqrf32.NotSelected):
        reader.shc1102_read(4)  # before the password: refused, and the card falls back to idle
    reader.request_shc1102()
    reader.shc1102_authenticate(bytes.fromhex("6B3F0E92"))
    assert reader.shc1102_read(0) == bytes.fromhex("3D2C1B0A")
    reader.shc1102_write(4, b"\x01\x02\x03\x04")
    assert reader.shc1102_read(4) == card.read(4) == b"\x01\x02\x03\x04"
    with pytest.raises(vqrf32.AccessDenied):
        reader.shc1102_write(1, bytes(4))
    reader.request_shc1102()
    with pytest.raises(vqrf32.AuthenticationFailed):
        reader.shc1102_authenticate(bytes(4))


def test_an_fm11rf005(reader, emulated_field):
    emulator.clear()
    card = emulator.place(Family.FM11RF005)
    assert reader.request() == 0x0005
    assert reader.fm11rf005_serial() == SERIAL
    reader.authenticate(block=0, key=KEY)  # the password is the key's first four bytes
    assert reader.fm11rf005_read(0) == SERIAL.to_bytes(4, "little")
    reader.fm11rf005_write(4, bytes.fromhex("CAFEF00D"))
    assert reader.fm11rf005_read(4) == card.read(4) == bytes.fromhex("CAFEF00D")
    with pytest.raises(vqrf32.AccessDenied):
        reader.fm11rf005_write(0, bytes(4))


def test_an_ultralight(reader, emulated_field):
    emulator.clear()
    card = emulator.place(Family.ULTRALIGHT)
    reader.card()
    pages = reader.ultralight_read(14)  # pages 14, 15, 0, 1
    assert len(pages) == 16 and pages[8] == 0x04  # page 0 starts with the manufacturer byte
    reader.ultralight_write(4, b"ABCD")
    assert card.read(4) == b"ABCD"
    assert reader.ultralight_read(4)[:4] == b"ABCD"
    with pytest.raises(vqrf32.AccessDenied):
        reader.ultralight_write(0, bytes(4))
    reader.card()
    with pytest.raises(vqrf32.NotSupported):
        reader.authenticate(block=4, key=KEY)


# -- arguments Python judges alone ----------------------------------------------------------

BAD_ARGUMENTS = [
    ("read_block", (256,), ValueError, "block must be 0-255, not 256"),
    ("read_block", (-1,), ValueError, "block must be 0-255"),
    ("read_block", ("4",), TypeError, "block must be an int, not str"),
    ("read_block", (4.0,), TypeError, "block must be an int, not float"),
    ("read_block", (True,), TypeError, "block must be an int, not bool"),
    ("write_block", (4, bytes(15)), ValueError, "data must be 16 bytes, not 15"),
    ("write_block", (4, bytes(17)), ValueError, "data must be 16 bytes, not 17"),
    ("write_block", (4, "00" * 16), TypeError, "data must be bytes, not str"),
    ("write_block", (300, bytes(16)), ValueError, "block must be 0-255"),
    ("authenticate", (4, bytes(5)), ValueError, "key must be 6 bytes, not 5"),
    ("authenticate", (4, "5E2D9C417A0B"), TypeError, "key must be bytes, not str"),
    ("authenticate", (4, KEY, 1), ValueError, "kind must be one of 0, 4"),
    ("authenticate", (), TypeError, "a block or a sector"),
    ("load_key", (Key.A, 64, KEY), ValueError, "sector must be 0-63"),
    ("load_key", (Key.A, 0, bytes(7)), ValueError, "key must be 6 bytes, not 7"),
    ("read_value", (256 + 5,), ValueError, "block must be 0-255, not 261"),
    ("init_value", (256 + 5, 1), ValueError, "block must be 0-255, not 261"),
    ("init_value", (5, 2**31), ValueError, "value must be -2147483648-2147483647"),
    ("increment", (5, -1), ValueError, "amount must be 0-2147483647"),
    ("decrement", (5, 2**31), ValueError, "amount must be 0-2147483647"),
    ("select", (2**32,), ValueError, "serial must be 0-4294967295"),
    ("request", (2,), ValueError, "mode must be 0-1"),
    ("beep", (-10,), ValueError, "duration_ms must be 0-655350"),
    ("display", ("x" * 17,), ValueError, "text must be at most 16 characters"),
    ("display", ("é",), ValueError, "text must be ASCII"),
    ("brightness", (16,), ValueError, "level must be 0-15"),
    ("set_clock", (datetime.datetime(1999, 1, 1),), ValueError, "when must be in 2000-2099"),
    ("set_clock", ("2026-01-01",), TypeError, "when must be a datetime"),
    ("settings", (10, 7), ValueError, "length must be 0-6"),
    ("read_memory", (500, 13), ValueError, "length must be 0-12"),
    ("write_memory", (510, bytes(3)), ValueError, "data must be 0-2 bytes, not 3"),
    ("change_address", (255,), ValueError, "address must be 0-254"),
    ("change_baud", (12345,), ValueError, "rate must be one of 1200"),
    ("config_card", (0x43,), ValueError, "mode must be one of 65, 66, 49"),
    ("apdu", (b"",), ValueError, "command must be 1-255 bytes, not 0"),
    ("apdu", (bytes(256),), ValueError, "command must be 1-255 bytes"),
    ("apdu", (bytes(5),), {"fwi": 15}, "fwi must be 0-14"),
    ("apdu", (bytes(5),), {"frame_size": 15}, "frame_size must be 16-255"),
    ("attrib", (bytes(3),), ValueError, "pupi must be 4 bytes, not 3"),
    ("attrib", (bytes(4), 15), ValueError, "cid must be 0-14"),
    ("request_b", (0, 5), ValueError, "slots must be 0-4"),
    ("select_seat", (0x10,), ValueError, "seat must be 12-15"),
    ("shc1102_read", (16,), ValueError, "block must be 0-15"),
    ("shc1102_authenticate", (bytes(6),), ValueError, "password must be 4 bytes"),
    ("fm11rf005_write", (4, bytes(5)), ValueError, "data must be 4 bytes, not 5"),
    ("ultralight_write", (4, bytes(16)), ValueError, "data must be 4 bytes, not 16"),
]


@pytest.mark.parametrize(
    "method, args, exception, words", BAD_ARGUMENTS, ids=[f"{m}-{w[:24]}" for m, _, _, w in BAD_ARGUMENTS]
)
def test_bad_arguments_never_reach_the_reader(card_reader, exchanges, method, args, exception, words):
    kwargs = {}
    if isinstance(exception, dict):
        kwargs, exception = exception, ValueError
    before = emulator.cards()[0].read(4)
    with pytest.raises(exception) as caught:
        getattr(card_reader, method)(*args, **kwargs)
    assert words in str(caught.value)
    assert exchanges == []  # nothing went to the reader
    assert emulator.cards()[0].read(4) == before
    assert card_reader.read_block(4) == before  # still selected and authenticated


def test_integers_of_other_types_are_taken(card_reader):
    import enum

    class Block(enum.IntEnum):
        DATA = 4

    assert card_reader.read_block(Block.DATA) == bytes(16)


# -- closing ----------------------------------------------------------------------------------


class LibrarySpy:
    """Stands for the library: records every function a Reader looks up or calls."""

    def __init__(self):
        self.called = []
        self.fast = self

    def __getattr__(self, name):
        return lambda *args: self.called.append(name) or 0

    def __getitem__(self, name):
        return getattr(self, name)


def test_closing_twice_and_using_a_closed_reader(emulated_field, monkeypatch):
    r = vqrf32.open("USB")
    handle = r.handle
    assert handle > 0 and not r.closed and f"handle={handle}" in repr(r)
    r.close()
    r.close()
    assert r.closed and r.handle == 0 and "closed" in repr(r)
    from vqrf32 import _library

    assert _library.load().vq_getver(handle, bytes(100)) == 9  # closed in the library
    spy = LibrarySpy()
    for name in list(vars(r)):
        if name.startswith("_vq_"):
            monkeypatch.setattr(r, name, getattr(spy, name))
    monkeypatch.setattr(r, "_lib", spy)
    calls = [
        lambda: r.read_block(4),
        lambda: r.write_block(4, bytes(16)),
        lambda: r.read_value(5),
        lambda: r.increment(5, 1),
        r.card,
        r.version,
        lambda: r.apdu(b"\x00\xa4\x00\x00"),
    ]
    for call in calls:
        with pytest.raises(vqrf32.HandleClosed) as caught:
            call()
        assert caught.value.status == 9 and "closed" in str(caught.value)
    assert spy.called == []  # the library was never called with the old handle


def test_a_reset_of_the_emulator_closes_every_reader(emulated_field):
    r = vqrf32.open("USB")
    emulator.reset()
    with pytest.raises(vqrf32.HandleClosed):
        r.card()
    assert r.closed
    r.close()


@pytest.mark.parametrize(
    "operation, call",
    [("vq_read", lambda r: r.read_block(4)), ("vq_getver", lambda r: r.version())],
    ids=["read_block", "version"],
)
def test_a_handle_closed_status_leaves_no_handle_open_in_the_library(emulated_field, operation, call):
    from vqrf32 import _library

    r = vqrf32.open("USB")
    handle = r.handle
    emulator.fail_call(operation, 1, vqrf32.HandleClosed)  # the library says 9 while it still serves the handle
    with pytest.raises(vqrf32.HandleClosed):
        call(r)
    assert r.closed
    assert _library.load().vq_getver(handle, bytes(100)) == 9  # closed, not left open behind the Reader


def test_a_reader_is_a_context_manager_that_closes_on_an_exception(emulated_field):
    with pytest.raises(vqrf32.NoCard):
        with vqrf32.open("USB") as r:
            emulator.clear()
            r.card()
    assert r.closed
