"""The emulated reader's controls (``vqrf32_emu.h``), for tests and tools.

Port USB opens the emulated reader built into libvqrf32 when ``VQRF32_USB``
names no device. These calls set it up and look inside it, as a test bench
does with hardware: which cards lie in the field and what they hold, and
the faults a real reader meets::

    from vqrf32 import emulator

    emulator.reset()                      # the default reader: one MIFARE One, serial D43C518A
    card = emulator.cards()[0]
    card.tear_write(leaves="old")         # the next block write takes the card away halfway
    with emulator.silent():               # the reader answers nothing meanwhile
        ...

There is one emulated reader per process. :func:`reset` closes every handle,
so reset before opening a Reader.
"""

from __future__ import annotations

import enum
import json
import os
from ctypes import byref, c_int32, c_uint32, create_string_buffer
from dataclasses import dataclass, field
from types import TracebackType
from typing import Any, Callable, Dict, List, Optional, Type, Union

from . import _checks
from ._library import VQEMU_BAD_ARG, VQEMU_KIND_SIZE, VQEMU_NO_CARD, Library, load
from .cards import Family, Key
from .errors import ReaderError

__all__ = [
    "KINDS",
    "Card",
    "NoSuchCard",
    "Tear",
    "ReaderState",
    "is_emulated",
    "reset",
    "set_field",
    "field_errors",
    "place",
    "place_image",
    "cards",
    "cards_aside",
    "clear",
    "fail_call",
    "silent",
    "power_cycle",
    "answer_only_at_baud",
    "reader_state",
    "reader_key",
    "C_FUNCTIONS",
]

#: The card kinds the emulator places: the families' names and "typeb", the Type B card.
KINDS = tuple(f.kind for f in Family) + ("typeb",)

#: Which Python name covers each function of vqrf32_emu.h.
C_FUNCTIONS: Dict[str, str] = {
    "vqemu_reset": "reset",
    "vqemu_set_field": "set_field",
    "vqemu_field_errors": "field_errors",
    "vqemu_place_card": "place",
    "vqemu_place_card_image": "place_image",
    "vqemu_remove_card": "Card.remove",
    "vqemu_clear_field": "clear",
    "vqemu_cards": "cards",
    "vqemu_cards_aside": "cards_aside",
    "vqemu_card_kind": "Card.kind",
    "vqemu_card_serial": "Card.serial",
    "vqemu_card_halted": "Card.halted",
    "vqemu_card_block_count": "Card.block_count",
    "vqemu_card_block": "Card.read",
    "vqemu_set_card_block": "Card.write",
    "vqemu_leave_field_after": "Card.leave_after",
    "vqemu_tear_write": "Card.tear_write",
    "vqemu_put_back": "Card.put_back",
    "vqemu_set_stuck_block": "Card.stuck",
    "vqemu_fail_call": "fail_call",
    "vqemu_set_silent": "silent",
    "vqemu_power_cycle": "power_cycle",
    "vqemu_answer_only_at_baud": "answer_only_at_baud",
    "vqemu_reader_state": "reader_state",
    "vqemu_reader_key": "reader_key",
}

_FAIL_REFUSALS = {
    1: "no operation of vqrf32.h is named {operation!r}",
    2: "nth must be 1 or more, not {nth}",
    3: "status {status} is out of range: a status is 16 bits",
    4: "status {status} is success (0, or a handle from an open): a failure must be one",
}


class NoSuchCard(LookupError):
    """No card, in the field or aside, has the id (removed, or gone with a reset)."""


def is_emulated(port: str) -> bool:
    """Whether ``port`` opens the emulated reader: ``"USB"`` (any case) while
    ``VQRF32_USB`` is unset or empty."""
    return isinstance(port, str) and port.upper() == "USB" and not os.environ.get("VQRF32_USB")


def _lib() -> Library:
    return load()


def _check(result: int, operation: str, card_id: Optional[int] = None) -> int:
    if result == VQEMU_NO_CARD:
        raise NoSuchCard(f"no card has id {card_id} (it was removed, or the emulator was reset)")
    if result == VQEMU_BAD_ARG:
        raise ValueError(f"{operation} refused its arguments")
    return result


def _text_out(fn: Callable[[Any, int], int]) -> str:
    size = 1024
    while True:
        buf = create_string_buffer(size)
        length = fn(buf, size)
        if length < size:
            return buf.value.decode("utf-8", "replace")
        size = length + 1


def _kind(kind: Union[str, Family]) -> bytes:
    if isinstance(kind, Family):
        return kind.kind.encode()
    if not isinstance(kind, str):
        raise TypeError(f"kind must be a str or a Family, not {type(kind).__name__}")
    if kind.lower() == "typeb":
        return b"typeb"
    try:
        return Family.parse(kind).kind.encode()
    except ValueError:
        raise ValueError(f"no card kind is named {kind!r} (known: {', '.join(KINDS)})") from None


# -- the whole reader -----------------------------------------------------------------


def reset() -> None:
    """Back to a fresh start (``vqemu_reset``): the default reader, the field
    ``VQRF32_EMU_CARDS`` names (one MIFARE One, serial D43C518A, when unset),
    no faults pending. Every handle is closed: open Readers raise
    :class:`~vqrf32.HandleClosed` afterwards."""
    _lib().vqemu_reset()


def set_field(config: str) -> int:
    """Lays the field (and seats) a text in the syntax of ``VQRF32_EMU_CARDS``
    names (``"m1,s70:0A1B2C3D,ultralight"``; ``""`` empties it), ``vqemu_set_field``.

    Returns:
        How many cards now lie in the field. Entries that cannot be used are
        skipped: :func:`field_errors` describes them.
    """
    if not isinstance(config, str):
        raise TypeError(f"config must be str, not {type(config).__name__}")
    return _check(_lib().vqemu_set_field(config.encode("utf-8")), "vqemu_set_field")


def field_errors() -> List[str]:
    """What the last :func:`set_field` or :func:`reset` skipped, one entry a line (``vqemu_field_errors``)."""
    return [line for line in _text_out(_lib().vqemu_field_errors).splitlines() if line]


def place(kind: Union[str, Family], serial: int = 0) -> "Card":
    """Places a fresh card in the field (``vqemu_place_card``).

    Args:
        kind: a :class:`~vqrf32.Family` or a name of :data:`KINDS` (``"s70"``, ``"typeb"``).
        serial: the serial number as the reader's anticollision gives it
            (0: D43C518A); for ``typeb`` its identifier (0: 903F612A).

    Returns:
        The card.
    """
    serial = _checks.integer("serial", serial, 0, 0xFFFFFFFF)
    return Card(_check(_lib().vqemu_place_card(_kind(kind), serial), "vqemu_place_card"))


def place_image(kind: Union[str, Family], image: bytes) -> "Card":
    """Places a memory card holding ``image`` (``vqemu_place_card_image``).

    16 bytes a block: m1 1024 bytes, s70 and fm11rf32 4096; 4 a block or
    page: ultralight, shc1102, fm11rf005 64 bytes. Block 0 gives the serial.

    Raises:
        ValueError: another kind, or an image of another size.
    """
    raw = _checks.data("image", image, None, 1, 4096)
    name = _kind(kind)
    result = _lib().vqemu_place_card_image(name, raw, len(raw))
    if result == VQEMU_BAD_ARG:
        raise ValueError(f"no {name.decode()} card has an image of {len(raw)} bytes")
    return Card(result)


def _ids(fn: Callable[[Any, int], int]) -> List["Card"]:
    count = fn(None, 0)
    while True:
        ids = (c_int32 * max(count, 1))()
        now = fn(ids, count)
        if now <= count:
            return [Card(ids[i]) for i in range(now)]
        count = now


def cards() -> List["Card"]:
    """The cards in the field, in the order they were placed (``vqemu_cards``)."""
    return _ids(_lib().vqemu_cards)


def cards_aside() -> List["Card"]:
    """The cards a torn write took out of the field (``vqemu_cards_aside``)."""
    return _ids(_lib().vqemu_cards_aside)


def clear() -> None:
    """Empties the field (``vqemu_clear_field``)."""
    _lib().vqemu_clear_field()


def fail_call(operation: str, nth: int = 1, status: Union[int, Type[ReaderError]] = 8) -> None:
    """Makes the nth call (1: the next) of a library operation give ``status``
    without reaching the reader (``vqemu_fail_call``). Several may be pending.

    Args:
        operation: the C name, ``"vq_read"`` (``vqrf32.C_FUNCTIONS`` tells
            which one a Reader method calls).
        nth: 1 or more.
        status: the status (1-10, or any 16-bit value), or a
            :class:`~vqrf32.ReaderError` subclass (``vqrf32.NoCard``);
            8, a link failure, by default. For ``vq_open``/``vq_init`` a
            negative open result.

    Raises:
        ValueError: refused, with the reason (an unknown operation, nth below
            1, a status outside 16 bits, a success).
    """
    if not isinstance(operation, str):
        raise TypeError(f"operation must be str, not {type(operation).__name__}")
    if isinstance(status, type) and issubclass(status, ReaderError):
        from .errors import _BY_STATUS

        codes = [code for code, cls in _BY_STATUS.items() if cls is status]
        if not codes:
            raise ValueError(f"{status.__name__} stands for no single status")
        status = codes[0]
    nth = _checks.integer("nth", nth, -(2**31), 2**31 - 1)
    status = _checks.integer("status", status, -(2**31), 2**31 - 1)
    refused = _lib().vqemu_fail_call(operation.encode("utf-8"), nth, status)
    if refused:
        reason = _FAIL_REFUSALS.get(refused, "refused ({refused})")
        raise ValueError("fail_call: " + reason.format(operation=operation, nth=nth, status=status, refused=refused))


class silent:  # noqa: N801 - a call that may also be used as a context manager
    """Makes the reader fall silent (``vqemu_set_silent``), or answer again.

    A silent reader answers no frame: every exchange gives
    :class:`~vqrf32.LinkFailure`, as a reader whose cable came loose. Call it
    (``emulator.silent()``, ``emulator.silent(False)``) or use it as a
    context manager, which makes the reader answer again at the end::

        with emulator.silent():
            with pytest.raises(vqrf32.LinkFailure):
                reader.card()
    """

    def __init__(self, on: bool = True) -> None:
        if not isinstance(on, bool):
            raise TypeError(f"on must be a bool, not {type(on).__name__}")
        self.on = on
        _lib().vqemu_set_silent(1 if on else 0)

    def __enter__(self) -> "silent":
        return self

    def __exit__(
        self,
        exc_type: Optional[Type[BaseException]],
        exc: Optional[BaseException],
        tb: Optional[TracebackType],
    ) -> None:
        if self.on:
            _lib().vqemu_set_silent(0)


def power_cycle() -> None:
    """Switches the reader off and on (``vqemu_power_cycle``): cards lose power
    and wake from halt, a rate set with ``Reader.change_baud`` takes effect;
    memory, keys, address and settings are kept."""
    _lib().vqemu_power_cycle()


def answer_only_at_baud(rate: int) -> None:
    """Makes the reader run at ``rate`` and answer only frames sent at it; 0 every rate
    (``vqemu_answer_only_at_baud``)."""
    rate = _checks.integer("rate", rate, 0, 2**31 - 1)
    _check(_lib().vqemu_answer_only_at_baud(rate), "vqemu_answer_only_at_baud")


@dataclass(frozen=True)
class ReaderState:
    """What the emulated reader holds (``vqemu_reader_state``).

    ``beeps`` are durations in 10 ms units, oldest first; ``eeprom`` is the
    512-byte user memory; ``raw`` the whole state as the library gave it.
    """

    version: str
    beeps: List[int]
    display: str
    display_mode: int
    control_mode: int
    brightness: int
    clock: str
    eeprom: bytes = field(repr=False)
    rf_mode: int
    rf_on: bool
    address: int
    baud: int
    next_baud: int
    cpu_seat: int
    raw: Dict[str, Any] = field(repr=False, compare=False)


def reader_state() -> ReaderState:
    """The emulated reader's state: version, beeps, display, clock, user memory,
    RF mode, address and rates."""
    raw = json.loads(_text_out(_lib().vqemu_reader_state))
    return ReaderState(
        version=raw.get("version", ""),
        beeps=list(raw.get("beeps", [])),
        display=raw.get("display", ""),
        display_mode=raw.get("display_mode", 0),
        control_mode=raw.get("control_mode", 0),
        brightness=raw.get("brightness", 0),
        clock=raw.get("clock", ""),
        eeprom=bytes.fromhex(raw.get("eeprom", "")),
        rf_mode=raw.get("rf_mode", 0),
        rf_on=bool(raw.get("rf_on", False)),
        address=raw.get("address", 0),
        baud=raw.get("baud", 0),
        next_baud=raw.get("next_baud", 0),
        cpu_seat=raw.get("cpu_seat", 0),
        raw=raw,
    )


def reader_key(key_set: int = 1, kind: Key = Key.A, sector: int = 0) -> bytes:
    """A key of the reader's key memory (``vqemu_reader_key``): 6 bytes.

    Args:
        key_set: 1-3, as ``Reader.load_key`` counts them.
        kind: Key.A or Key.B.
        sector: 0-63.
    """
    key_set = _checks.integer("key_set", key_set, 1, 3)
    kind = _checks.one_of("kind", kind, (Key.A, Key.B))
    sector = _checks.integer("sector", sector, 0, 63)
    key = create_string_buffer(6)
    _check(_lib().vqemu_reader_key(key_set - 1, 1 if kind == Key.B else 0, sector, key), "vqemu_reader_key")
    return key.raw


# -- one card ---------------------------------------------------------------------------


class Tear(enum.Enum):
    """What a torn write leaves in the block."""

    OLD = 0  #: the block as it was
    NEW = 1  #: the block as written


class Card:
    """A card of the emulated field (or put aside by a torn write), by its id.

    Its properties ask the emulator each time, so they are current. A card
    that was removed (or gone with :func:`reset`) raises :class:`NoSuchCard`.
    """

    __slots__ = ("id",)

    def __init__(self, card_id: int) -> None:
        # Checked here: ctypes would cut a larger number to 32 bits and reach another card.
        self.id = _checks.integer("card_id", card_id, 1, _checks.INT32_MAX)

    def __eq__(self, other: object) -> bool:
        return isinstance(other, Card) and other.id == self.id

    def __hash__(self) -> int:
        return hash(("vqrf32.emulator.Card", self.id))

    def __repr__(self) -> str:
        try:
            return f"<emulated card {self.id}: {self.kind} {self.serial:08X}>"
        except NoSuchCard:
            return f"<emulated card {self.id}: gone>"

    @property
    def kind(self) -> str:
        """The card's kind: ``"m1"``, ``"typeb"`` ..."""
        buf = create_string_buffer(VQEMU_KIND_SIZE)
        _check(_lib().vqemu_card_kind(self.id, buf, len(buf)), "vqemu_card_kind", self.id)
        return buf.value.decode()

    @property
    def family(self) -> Optional[Family]:
        """The card's family; None for the Type B card, which is of none."""
        kind = self.kind
        return None if kind == "typeb" else Family.parse(kind)

    @property
    def serial(self) -> int:
        """The serial number as the reader's anticollision gives it (Type B: its identifier)."""
        serial = c_uint32()
        _check(_lib().vqemu_card_serial(self.id, byref(serial)), "vqemu_card_serial", self.id)
        return serial.value

    @property
    def halted(self) -> bool:
        """Whether the card is halted."""
        return bool(_check(_lib().vqemu_card_halted(self.id), "vqemu_card_halted", self.id))

    @property
    def block_count(self) -> int:
        """How many blocks (or pages) the card has; 0 for one without memory."""
        return _check(_lib().vqemu_card_block_count(self.id), "vqemu_card_block_count", self.id)

    @property
    def block_size(self) -> int:
        """Bytes a block: 4 for the page and word cards (ultralight, shc1102, fm11rf005), else 16."""
        return 4 if self.kind in ("ultralight", "shc1102", "fm11rf005") else 16

    @property
    def in_field(self) -> bool:
        """Whether the card lies in the field (not aside, not removed)."""
        return self in cards()

    def read(self, block: int) -> bytes:
        """A block as stored, past keys and access bits: :attr:`block_size` bytes."""
        block = _checks.integer("block", block, 0, 2**31 - 1)
        buf = create_string_buffer(16)
        result = _lib().vqemu_card_block(self.id, block, buf)
        if result == VQEMU_BAD_ARG:
            raise ValueError(f"block {block} is outside the card ({self.block_count} blocks)")
        _check(result, "vqemu_card_block", self.id)
        return buf.raw[: self.block_size]

    def write(self, block: int, data: bytes) -> None:
        """Stores a block past every rule (keys, access and lock bits): :attr:`block_size` bytes.

        Storing block 0 does not change the serial number the card answers with.
        """
        block = _checks.integer("block", block, 0, 2**31 - 1)
        size = self.block_size
        raw = _checks.data("data", data, size) + bytes(16 - size)
        result = _lib().vqemu_set_card_block(self.id, block, raw)
        if result == VQEMU_BAD_ARG:
            raise ValueError(f"block {block} is outside the card ({self.block_count} blocks)")
        _check(result, "vqemu_set_card_block", self.id)

    def leave_after(self, frames: int = 0) -> None:
        """The card leaves the field once the reader handled ``frames`` more frames (0: before the next)."""
        frames = _checks.integer("frames", frames, 0, 2**31 - 1)
        _check(_lib().vqemu_leave_field_after(self.id, frames), "vqemu_leave_field_after", self.id)

    def tear_write(self, leaves: Union[Tear, str] = Tear.OLD, writes_before: int = 0) -> None:
        """Tears the card's next block write (after ``writes_before`` more).

        The write takes the card out of the field halfway and gives
        :class:`~vqrf32.NoCard`; the block is left as it was (``"old"``) or
        as written (``"new"``). The card lies aside until :meth:`put_back`.
        """
        if isinstance(leaves, str):
            try:
                leaves = Tear[leaves.upper()]
            except KeyError:
                raise ValueError(f"leaves must be 'old' or 'new', not {leaves!r}") from None
        if not isinstance(leaves, Tear):
            raise TypeError(f"leaves must be a Tear or 'old'/'new', not {type(leaves).__name__}")
        writes_before = _checks.integer("writes_before", writes_before, 0, 2**31 - 1)
        _check(_lib().vqemu_tear_write(self.id, leaves.value, writes_before), "vqemu_tear_write", self.id)

    def put_back(self) -> None:
        """Lays a card a torn write put aside on the reader again, memory kept."""
        _check(_lib().vqemu_put_back(self.id), "vqemu_put_back", self.id)

    def stuck(self, block: int, stuck: bool = True) -> None:
        """Makes a block acknowledge writes and keep nothing, as a worn cell; ``False`` mends it."""
        block = _checks.integer("block", block, 0, 2**31 - 1)
        if not isinstance(stuck, bool):
            raise TypeError(f"stuck must be a bool, not {type(stuck).__name__}")
        _check(_lib().vqemu_set_stuck_block(self.id, block, int(stuck)), "vqemu_set_stuck_block", self.id)

    def remove(self) -> None:
        """Takes the card out of the field (or from aside) for good."""
        _check(_lib().vqemu_remove_card(self.id), "vqemu_remove_card", self.id)
