"""Card families, key kinds, modes and the other small types of the API."""

from __future__ import annotations

import enum

TYPE_CHECKING = False
if TYPE_CHECKING:
    from typing import Dict, Optional, Union

__all__ = [
    "Key",
    "RequestMode",
    "RfMode",
    "Seat",
    "DisplayMode",
    "ControlMode",
    "Family",
    "family_of",
    "sector_of",
    "first_block",
    "Response",
]


class Key(enum.IntEnum):
    """Which key of a sector: the library's key mode for key set 1.

    Key set 2 and 3 add 1 and 2 (the ``key_set`` arguments do that).
    """

    A = 0
    B = 4


class RequestMode(enum.IntEnum):
    """Which cards a request wakes."""

    IDLE = 0  #: idle cards only
    ALL = 1  #: halted cards too


class RfMode(enum.IntEnum):
    """The reader's RF mode (``Reader.config_card``)."""

    TYPE_A = 0x41
    TYPE_B = 0x42
    ISO15693 = 0x31


class Seat(enum.IntEnum):
    """The contact seat and the SAM slots (``Reader.select_seat``)."""

    CONTACT = 0x0C
    SAM1 = 0x0D
    SAM2 = 0x0E
    SAM3 = 0x0F


class DisplayMode(enum.IntEnum):
    """What the reader's display shows when the reader drives it."""

    DATE = 0
    TIME = 1


class ControlMode(enum.IntEnum):
    """Who drives the reader's display."""

    HOST = 0
    READER = 1


class _FamilyInfo(tuple):
    """kind (the emulator's name), title (how a person names it), tag_type (the
    answer to a request), size (to a selection), block_size, seven_byte_serial."""

    __slots__ = ()

    def __new__(cls, kind: str, title: str, tag_type: int, size: int, block_size: int, seven: bool) -> "_FamilyInfo":
        return tuple.__new__(cls, (kind, title, tag_type, size, block_size, seven))

    kind = property(lambda self: self[0])
    title = property(lambda self: self[1])
    tag_type = property(lambda self: self[2])
    size = property(lambda self: self[3])
    block_size = property(lambda self: self[4])
    seven_byte_serial = property(lambda self: self[5])


class Family(enum.IntEnum):
    """The card families the reader knows, by the program's own codes.

    Each member tells how the card answers (``tag_type``, ``size``), how it is
    named (``title``: "MIFARE S70"; ``kind``: "s70", the emulator's name) and
    its ``block_size`` (16, or 4 for the page and word cards).
    """

    M1 = 0
    LIGHT = 1
    S70 = 2
    PRO = 3
    SHC1102 = 4
    DES = 5
    ULTRALIGHT = 6
    FM11RF32 = 7
    FM11RF005 = 8

    @property
    def kind(self) -> str:
        """The emulator's name of the family: ``"m1"``, ``"s70"`` ..."""
        return _FAMILIES[self].kind

    @property
    def title(self) -> str:
        """How a person names the family: ``"MIFARE One"``."""
        return _FAMILIES[self].title

    @property
    def tag_type(self) -> int:
        """What the card answers to a request."""
        return _FAMILIES[self].tag_type

    @property
    def size(self) -> int:
        """What the card answers to its selection (SAK)."""
        return _FAMILIES[self].size

    @property
    def block_size(self) -> int:
        """Bytes in one block (or page) of the card: 16, or 4."""
        return _FAMILIES[self].block_size

    @property
    def seven_byte_serial(self) -> bool:
        """Whether the card is found through two cascade levels."""
        return _FAMILIES[self].seven_byte_serial

    @classmethod
    def parse(cls, value: Union["Family", int, str]) -> "Family":
        """A family from itself, its code, or a name.

        Names are matched without regard to case, spaces, dashes and
        underscores: the member name (``"S70"``), the emulator's name
        (``"s70"``, ``"m1"``, ``"mifareone"``) or the title (``"MIFARE S70"``).

        Raises:
            ValueError: no family has that name or code.
            TypeError: neither an int nor a str.
        """
        if isinstance(value, cls):
            return value
        if isinstance(value, str):
            key = _name_key(value)
            family = _BY_NAME.get(key)
            if family is None:
                known = ", ".join(f.kind for f in cls)
                raise ValueError(f"no card family is named {value!r} (known: {known})")
            return family
        if isinstance(value, int) and not isinstance(value, bool):
            return cls(value)
        raise TypeError(f"a card family is a Family, an int or a name, not {type(value).__name__}")

    def __str__(self) -> str:
        return self.title


_FAMILIES: Dict[Family, _FamilyInfo] = {
    Family.M1: _FamilyInfo("m1", "MIFARE One", 0x0004, 0x08, 16, False),
    Family.LIGHT: _FamilyInfo("light", "MIFARE Light", 0x0010, 0x01, 16, False),
    Family.S70: _FamilyInfo("s70", "MIFARE S70", 0x0002, 0x18, 16, False),
    Family.PRO: _FamilyInfo("pro", "MIFARE Pro", 0x0008, 0x20, 16, False),
    Family.SHC1102: _FamilyInfo("shc1102", "SHC1102", 0x3300, 0x00, 4, False),
    Family.DES: _FamilyInfo("des", "MIFARE DES", 0x0344, 0x20, 16, True),
    Family.ULTRALIGHT: _FamilyInfo("ultralight", "MIFARE Ultralight", 0x0044, 0x00, 4, True),
    Family.FM11RF32: _FamilyInfo("fm11rf32", "FM11RF32", 0x0004, 0x53, 16, False),
    Family.FM11RF005: _FamilyInfo("fm11rf005", "FM11RF005", 0x0005, 0x00, 4, False),
}


def _name_key(name: str) -> str:
    return "".join(c for c in name.lower() if c.isalnum())


_BY_NAME: Dict[str, Family] = {}
for _f, _info in _FAMILIES.items():
    for _n in (_f.name, _info.kind, _info.title):
        _BY_NAME[_name_key(_n)] = _f
_BY_NAME["mifareone"] = Family.M1
_BY_NAME["ultralight"] = Family.ULTRALIGHT
del _f, _info, _n


def family_of(tag_type: int, size: Optional[int] = None) -> Optional[Family]:
    """The family of a card from its answers to a request and a selection.

    The tag type alone names every family but two: 0x0004 is a MIFARE One,
    or an FM11RF32 when its selection answered size 0x53. Without ``size``
    0x0004 gives :attr:`Family.M1`.

    Returns:
        The family, or None for a tag type no family answers with.
    """
    if tag_type == 0x0004:
        return Family.FM11RF32 if size == 0x53 else Family.M1
    for family, info in _FAMILIES.items():
        if info.tag_type == tag_type:
            return family
    return None


def sector_of(block: int, family: Family = Family.S70) -> int:
    """The sector of a MIFARE block: blocks of 4 a sector, and on an S70 (the
    default layout, which a MIFARE One shares for its 64 blocks) sectors of 16
    blocks from block 128 on. An FM11RF32 has 64 sectors of 4 blocks.

    Raises:
        ValueError: a block outside 0-255.
    """
    if not 0 <= block <= 255:
        raise ValueError(f"block must be 0-255, not {block}")
    if family == Family.S70 and block >= 128:
        return 32 + (block - 128) // 16
    return block // 4


def first_block(sector: int, family: Family = Family.S70) -> int:
    """The first block of a sector, in the layout :func:`sector_of` uses.

    Raises:
        ValueError: a sector outside 0-63 (0-39 on an S70).
    """
    last = 39 if family == Family.S70 else 63
    if not 0 <= sector <= last:
        raise ValueError(f"sector must be 0-{last}, not {sector}")
    if family == Family.S70 and sector >= 32:
        return 128 + 16 * (sector - 32)
    return 4 * sector


class Response:
    """A card's answer to an APDU: response data and status word.

    ``sw`` is SW1 SW2 as one number (0x9000); a status word is the card's
    answer, never raised. Responses compare equal by data and status word.
    """

    __slots__ = ("data", "sw")

    def __init__(self, data: bytes, sw: int) -> None:
        self.data = bytes(data)
        self.sw = sw

    def __eq__(self, other: object) -> bool:
        if not isinstance(other, Response):
            return NotImplemented
        return (self.data, self.sw) == (other.data, other.sw)

    def __hash__(self) -> int:
        return hash((self.data, self.sw))

    @property
    def sw1(self) -> int:
        """The status word's first byte."""
        return self.sw >> 8

    @property
    def sw2(self) -> int:
        """The status word's second byte."""
        return self.sw & 0xFF

    @property
    def ok(self) -> bool:
        """Whether the status word is 9000."""
        return self.sw == 0x9000

    def __bytes__(self) -> bytes:
        return self.data + self.sw.to_bytes(2, "big")

    def __repr__(self) -> str:
        return f"Response(data={self.data.hex().upper() or '-'}, sw={self.sw:04X})"

    @classmethod
    def from_bytes(cls, answer: bytes) -> "Response":
        """Splits an answer into data and the status word of its last two bytes.

        Raises:
            ValueError: fewer than two bytes.
        """
        if len(answer) < 2:
            raise ValueError(f"an answer holds at least a status word, not {len(answer)} byte(s)")
        return cls(bytes(answer[:-2]), int.from_bytes(answer[-2:], "big"))
