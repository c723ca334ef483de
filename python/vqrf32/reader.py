"""The Reader: one open reader and every operation of libvqrf32 on it."""

from __future__ import annotations

import os
import threading
from ctypes import byref, c_char, c_int32, c_uint8, c_uint16, c_uint32, create_string_buffer

from . import _checks
from ._library import (
    VQ_ANSWER_HEX_SIZE,
    VQ_OPEN_FAILURE_SIZE,
    VQ_REQUEST_B_SIZE,
    VQ_VERSION_SIZE,
    Library,
    load,
)
from .cards import (
    ControlMode,
    DisplayMode,
    Key,
    RequestMode,
    Response,
    RfMode,
    Seat,
    sector_of,
)
from .errors import HandleClosed, LinkFailure, OpenError, error_class

TYPE_CHECKING = False
if TYPE_CHECKING:
    import datetime as _dt
    from typing import Any, Callable, Optional, Union

    from .tracing import Trace

__all__ = ["Reader", "open", "BAUD_RATES"]

#: The rates a reader runs at (``Reader.change_baud``).
BAUD_RATES = (1200, 2400, 4800, 9600, 14400, 19200, 28800, 38400, 57600, 115200)

_Block = c_char * 16  # a block's buffer, new for each call (cheaper than a lock around a shared one)


def _raise(status: int, operation: str) -> None:
    raise error_class(status)(status, operation)


class Reader:
    """An open reader: a handle of libvqrf32 and its operations.

    Open one with :func:`vqrf32.open` (or ``Reader(port)``) and close it with
    :meth:`close`, or use it as a context manager::

        with vqrf32.open("USB") as r:
            serial = r.card()
            r.authenticate(block=4, key=bytes.fromhex("5E2D9C417A0B"))
            data = r.read_block(4)

    Every method is one library operation. Bytes go in and come out (never
    hexadecimal text); integers are plain ints. A status other than 0 raises
    the :class:`~vqrf32.ReaderError` subclass that names it; arguments Python
    can judge alone raise ``TypeError`` or ``ValueError`` before anything
    reaches the reader.

    Threads: each call releases the GIL while the library works, so other
    threads run meanwhile. One Reader per thread is the recommended use (the
    library serves different handles in parallel). A Reader shared by threads
    is safe too: every call has buffers of its own, and the library lets one
    exchange at a time through a handle, so no call sees another's results;
    the calls simply take turns.

    A closed Reader raises :class:`~vqrf32.HandleClosed` without calling the
    library. Garbage collection closes a Reader still open, quietly.
    """

    def __init__(
        self, port: Union[str, os.PathLike[str]] = "USB", baud: int = 115200, rs485: Optional[int] = None
    ) -> None:
        """Opens a reader (``vq_open``); see :func:`vqrf32.open`."""
        self._handle = 0  # 0: closed (set first, for __del__ after a failed open)
        if not isinstance(port, (str, os.PathLike)):
            raise TypeError(f"port must be str, not {type(port).__name__}")
        port_text = os.fspath(port)
        if not isinstance(port_text, str):
            raise TypeError(f"port must be str, not {type(port_text).__name__}")
        if not port_text:
            raise ValueError("port must not be empty (USB, COM1-COM20 or a device)")
        if "\0" in port_text:
            raise ValueError("port must not hold a NUL character")
        baud = _checks.integer("baud", baud, 1, _checks.INT32_MAX)
        address = -1 if rs485 is None else _checks.integer("rs485", rs485, 0, 255)
        lib = load()
        handle = lib.vq_open(os.fsencode(port_text), baud, address)
        if handle <= 0:
            why = create_string_buffer(VQ_OPEN_FAILURE_SIZE)
            reason = why.value.decode("utf-8", "replace") if lib.vq_open_failure(why, len(why)) == 0 else ""
            raise OpenError(handle, "vq_open", reason=reason, port=port_text)
        self._lib: Library = lib
        self._port = port_text
        self._baud = baud
        self._rs485 = rs485 if rs485 is None else address
        self._close_lock = threading.Lock()
        self._exit: Callable[[int], int] = lib.vq_exit
        fast = lib.fast
        self._vq_read = fast["vq_read"]
        self._vq_write = fast["vq_write"]
        self._vq_readval = fast["vq_readval"]
        self._vq_initval = fast["vq_initval"]
        self._vq_increment = fast["vq_increment"]
        self._vq_decrement = fast["vq_decrement"]
        self._handle = handle

    # -- life --------------------------------------------------------------

    @property
    def handle(self) -> int:
        """The library's handle (greater than 0), or 0 once closed."""
        return self._handle

    @property
    def closed(self) -> bool:
        """Whether the Reader is closed."""
        return not self._handle

    @property
    def port(self) -> str:
        """The port it was opened on: ``"USB"``, ``"COM3"``, a device."""
        return self._port

    @property
    def baud(self) -> int:
        """The baud rate it was opened at."""
        return self._baud

    @property
    def rs485(self) -> Optional[int]:
        """The RS-485 address it was opened at, or None in plain mode."""
        return self._rs485

    def close(self) -> None:
        """Closes the reader (``vq_exit``). Closing again does nothing."""
        with self._close_lock:
            handle, self._handle = self._handle, 0
            if handle:
                self._exit(handle)  # 9 when the emulator's reset closed it already: closed all the same

    def __enter__(self) -> "Reader":
        return self

    def __exit__(self, *exc: Any) -> None:
        self.close()

    def __del__(self) -> None:
        # Never raises, even at interpreter shutdown when globals are gone.
        try:
            handle = self._handle
            if handle:
                self._handle = 0
                self._exit(handle)
        except BaseException:  # noqa: BLE001 - a finalizer has no one to tell
            pass

    def __repr__(self) -> str:
        port = getattr(self, "_port", "?")
        handle = getattr(self, "_handle", 0)
        mode = "" if getattr(self, "_rs485", None) is None else f" rs485={self._rs485}"
        state = f"handle={handle}" if handle else "closed"
        return f"<vqrf32.Reader {port} {state} baud={getattr(self, '_baud', '?')}{mode}>"

    def _closed(self, operation: str) -> HandleClosed:
        return HandleClosed(9, operation, "the Reader is closed")

    def _call(self, operation: str, fn: Callable[..., int], *args: Any) -> None:
        """Calls fn(handle, *args), raising for a status."""
        handle = self._handle
        if not handle:
            raise self._closed(operation)
        status = fn(handle, *args)
        if status:
            self._failed(status, operation)

    def _failed(self, status: int, operation: str) -> None:
        if status == 9:
            # The library no longer serves the handle (the emulator's reset
            # closed it), or says so for a failure set up by fail_call while
            # the handle is still open: vq_exit closes it in that case, and
            # gives 9 harmlessly in the other (handles are not reused soon).
            self.close()
        _raise(status, operation)

    # -- port --------------------------------------------------------------

    def version(self) -> str:
        """The reader's version text (``vq_getver``): "10 TAPLAB emulated reader"."""
        buf = create_string_buffer(VQ_VERSION_SIZE)
        self._call("vq_getver", self._lib.vq_getver, buf)
        return buf.value.decode("utf-8", "replace")

    def change_address(self, address: int) -> None:
        """Gives the reader a new RS-485 address, 0-254 (``vq_change_addr``).

        An RS-485 Reader follows the reader to its new address.

        Raises:
            ValueError: an address outside 0-254 (255 reaches every reader, so none can have it).
        """
        address = _checks.integer("address", address, 0, 254)
        self._call("vq_change_addr", self._lib.vq_change_addr, address)

    def change_baud(self, rate: int) -> None:
        """Sets the rate the reader runs at from its next power-on (``vq_changebaud_485``).

        The Reader keeps talking at its old rate; once the reader was
        switched off and on, open it again at the new one.

        Raises:
            ValueError: a rate not in :data:`BAUD_RATES`.
        """
        rate = _checks.one_of("rate", rate, BAUD_RATES)
        self._call("vq_changebaud_485", self._lib.vq_changebaud_485, rate)

    # -- reader peripherals --------------------------------------------------

    def beep(self, duration_ms: int = 100) -> None:
        """Sounds the buzzer (``vq_beep``) for ``duration_ms`` milliseconds.

        The reader counts in 10 ms steps: the duration is rounded down to
        one (0-655350 ms).
        """
        duration_ms = _checks.integer("duration_ms", duration_ms, 0, 655350)
        self._call("vq_beep", self._lib.vq_beep, duration_ms // 10)

    def display(self, text: str) -> None:
        """Shows up to 16 ASCII characters on the reader's display (``vq_disp_str``)."""
        raw = _checks.text("text", text, 16)
        self._call("vq_disp_str", self._lib.vq_disp_str, raw)

    def display_mode(self, mode: DisplayMode) -> None:
        """What the display shows when the reader drives it: date or time (``vq_disp_mode``)."""
        mode = _checks.integer("mode", mode, 0, 1)
        self._call("vq_disp_mode", self._lib.vq_disp_mode, mode)

    def control_mode(self, mode: ControlMode) -> None:
        """Who drives the display: the host or the reader (``vq_ctl_mode``)."""
        mode = _checks.integer("mode", mode, 0, 1)
        self._call("vq_ctl_mode", self._lib.vq_ctl_mode, mode)

    def brightness(self, level: int) -> None:
        """The display's brightness, 0-15 (``vq_setbright``)."""
        level = _checks.integer("level", level, 0, 15)
        self._call("vq_setbright", self._lib.vq_setbright, level)

    def set_clock(self, when: Optional[_dt.datetime] = None) -> None:
        """Sets the reader's clock (``vq_settimehex``) to ``when``, or now.

        The reader keeps year (2000-2099), weekday, date and time to the
        second; a time zone is not kept (an aware datetime is taken as its
        own local time).

        Raises:
            TypeError: not a datetime.
            ValueError: a year outside 2000-2099.
        """
        import datetime

        if when is None:
            when = datetime.datetime.now()
        if not isinstance(when, datetime.datetime):
            raise TypeError(f"when must be a datetime, not {type(when).__name__}")
        if not 2000 <= when.year <= 2099:
            raise ValueError(f"when must be in 2000-2099, not {when.year}")
        digits = "{:02d}0{}{:02d}{:02d}{:02d}{:02d}{:02d}".format(
            when.year % 100, when.isoweekday() % 7, when.month, when.day, when.hour, when.minute, when.second
        )
        self._call("vq_settimehex", self._lib.vq_settimehex, digits.encode("ascii"))

    def settings(self, offset: int = 0, length: int = 16) -> bytes:
        """The reader's settings bytes (``srd_alleeprom``): 0 display control,
        1 display format, 2 brightness; ``offset`` + ``length`` at most 16."""
        return self._read_range("srd_alleeprom", self._lib.srd_alleeprom, offset, length, 16)

    def read_memory(self, offset: int, length: int) -> bytes:
        """Reads the reader's 512-byte user memory (``vq_srd_eeprom``).

        Raises:
            ValueError: a range past byte 512.
        """
        return self._read_range("vq_srd_eeprom", self._lib.vq_srd_eeprom, offset, length, 512)

    def _read_range(self, name: str, fn: Callable[..., int], offset: int, length: int, size: int) -> bytes:
        """``length`` bytes from ``offset`` of a memory of ``size`` bytes, read by ``fn``."""
        offset = _checks.integer("offset", offset, 0, size)
        length = _checks.integer("length", length, 0, size - offset)
        buf = create_string_buffer(max(length, 1))
        self._call(name, fn, offset, length, buf)
        return buf.raw[:length]

    def write_memory(self, offset: int, data: bytes) -> None:
        """Writes bytes into the reader's user memory at ``offset`` (``vq_swr_eeprom``).

        Raises:
            ValueError: a range past byte 512.
        """
        offset = _checks.integer("offset", offset, 0, 512)
        raw = _checks.data("data", data, None, 0, 512 - offset)
        self._call("vq_swr_eeprom", self._lib.vq_swr_eeprom, offset, len(raw), raw)

    # -- RF and card requests ------------------------------------------------

    def config_card(self, mode: RfMode = RfMode.TYPE_A) -> None:
        """Switches the RF mode (``vq_config_card``): Type A, Type B or ISO 15693.

        The field is switched on and every card's state ends.
        """
        mode = _checks.one_of("mode", mode, (RfMode.TYPE_A, RfMode.TYPE_B, RfMode.ISO15693))
        self._call("vq_config_card", self._lib.vq_config_card, mode)

    def reset_field(self, pause_ms: int = 10) -> None:
        """Resets the RF field (``vq_reset``): off for ``pause_ms``, then on.

        Cards lose power, halted ones wake up. 0 switches the field off
        until the next ``reset_field`` with another value or ``config_card``.
        """
        pause_ms = _checks.integer("pause_ms", pause_ms, 0, 65535)
        self._call("vq_reset", self._lib.vq_reset, pause_ms)

    def _request(self, operation: str, mode: int) -> int:
        mode = _checks.integer("mode", mode, 0, 1)
        tag = c_uint16()
        self._call(operation, getattr(self._lib, operation), mode, byref(tag))
        return tag.value

    def request(self, mode: RequestMode = RequestMode.ALL) -> int:
        """Requests a card (``vq_request``): its tag type, 0x0004 for a MIFARE One.

        ``RequestMode.ALL`` wakes halted cards too, ``IDLE`` idle ones only.
        :func:`vqrf32.family_of` names the family from the tag type.

        Raises:
            NoCard: no card answered.
        """
        return self._request("vq_request", mode)

    def request_shc1102(self, mode: RequestMode = RequestMode.ALL) -> int:
        """Requests an SHC1102 (``vq_request_shc1102``), which answers this request only.

        Other Type A cards answer it too, with their own tag type.
        """
        return self._request("vq_request_shc1102", mode)

    def _serial(self, operation: str) -> int:
        serial = c_uint32()
        self._call(operation, getattr(self._lib, operation), 0, byref(serial))
        return serial.value

    def anticollision(self) -> int:
        """Anticollision at cascade level 1 (``vq_anticoll``): the serial number.

        A seven-byte serial gives 0x88 (the cascade tag) and its first three bytes here.
        """
        return self._serial("vq_anticoll")

    def anticollision2(self) -> int:
        """Anticollision at cascade level 2 (``vq_anticoll2``): the last four serial bytes."""
        return self._serial("vq_anticoll2")

    def _select(self, operation: str, serial: int) -> int:
        serial = _checks.integer("serial", serial, 0, 0xFFFFFFFF)
        size = c_uint8()
        self._call(operation, getattr(self._lib, operation), serial, byref(size))
        return size.value

    def select(self, serial: int) -> int:
        """Selects the card with this serial (``vq_select``): its size answer (SAK), 0x08 for a MIFARE One."""
        return self._select("vq_select", serial)

    def select2(self, serial: int) -> int:
        """Selects at cascade level 2 (``vq_select2``) with the serial from :meth:`anticollision2`."""
        return self._select("vq_select2", serial)

    def card(self, mode: RequestMode = RequestMode.ALL) -> int:
        """Request, anticollision and selection in one (``vq_card``): the serial number.

        Both cascade levels of a seven-byte serial are selected; the
        level-1 value is returned.

        Raises:
            NoCard: no card answered.
        """
        mode = _checks.integer("mode", mode, 0, 1)
        serial = c_uint32()
        self._call("vq_card", self._lib.vq_card, mode, byref(serial))
        return serial.value

    def halt(self) -> None:
        """Halts the selected card (``vq_halt``): it answers ``RequestMode.ALL`` only."""
        self._call("vq_halt", self._lib.vq_halt)

    # -- MIFARE ----------------------------------------------------------------

    @staticmethod
    def _key_mode(kind: Key, key_set: int) -> int:
        kind = _checks.one_of("kind", kind, (Key.A, Key.B))
        return kind + _checks.integer("key_set", key_set, 1, 3) - 1

    def load_key(self, kind: Key, sector: int, key: bytes, *, key_set: int = 1) -> None:
        """Stores a key in the reader's key memory (``vq_load_key_hex``).

        Args:
            kind: Key.A or Key.B.
            sector: 0-63.
            key: 6 bytes.
            key_set: 1-3.
        """
        mode = self._key_mode(kind, key_set)
        sector = _checks.integer("sector", sector, 0, 63)
        raw = _checks.data("key", key, 6)
        self._call("vq_load_key_hex", self._lib.vq_load_key_hex, mode, sector, raw.hex().upper().encode())

    def authenticate(
        self,
        block: Optional[int] = None,
        key: Optional[bytes] = None,
        kind: Key = Key.A,
        *,
        sector: Optional[int] = None,
        key_set: int = 1,
    ) -> None:
        """Authenticates a sector of the selected card.

        With ``key`` (6 bytes) the key given is used for the sector of
        ``block`` (``vq_authentication_passaddr``; ``block`` is needed). Without, the key stored in
        the reader's key memory (:meth:`load_key`) for ``sector`` (or the
        sector of ``block``) in key set ``key_set`` (``vq_authentication``).
        The sector of a block follows the MIFARE One and S70 layout; on an
        FM11RF32 beyond block 127 give ``sector``.

        Args:
            block: 0-255, a block of the sector.
            key: 6 bytes, or None for the reader's key memory.
            kind: Key.A or Key.B.
            sector: instead of ``block``.
            key_set: 1-3, which key memory set (and the key mode's set).

        Raises:
            AuthenticationFailed: the card refused the key.
            NotSelected: no card selected.
            ValueError, TypeError: arguments out of range or of the wrong type.
        """
        mode = self._key_mode(kind, key_set)
        if (block is None) == (sector is None):
            raise TypeError("authenticate takes a block or a sector (one of them)")
        if block is not None:
            block = _checks.integer("block", block, 0, 255)
        else:
            sector = _checks.integer("sector", sector, 0, 63)
        if key is not None:
            raw = _checks.data("key", key, 6)
            if block is None:
                raise TypeError("authenticate with a key takes a block of the sector, not a sector")
            self._call("vq_authentication_passaddr", self._lib.vq_authentication_passaddr, mode, block, raw)
        else:
            if sector is None:
                sector = sector_of(block)  # type: ignore[arg-type]
            self._call("vq_authentication", self._lib.vq_authentication, mode, sector)

    def read_block(self, block: int) -> bytes:
        """Reads a block of the authenticated sector (``vq_read``).

        On an Ultralight ``block`` is a page and four pages come back.

        Args:
            block: 0-255.

        Returns:
            16 bytes.

        Raises:
            NotSelected: no card selected, or the block's sector not authenticated.
            AccessDenied: the access conditions forbid reading with the key used.
            NoCard: the card left the field.
            ValueError, TypeError: ``block`` outside 0-255 or not an int.
        """
        if block.__class__ is not int or not 0 <= block <= 255:
            block = _checks.integer("block", block, 0, 255)
        handle = self._handle
        if not handle:
            raise self._closed("vq_read")
        buf = _Block()
        status = self._vq_read(handle, block, buf)
        if status:
            self._failed(status, "vq_read")
        return buf.raw

    def write_block(self, block: int, data: bytes) -> None:
        """Writes a block of the authenticated sector (``vq_write``).

        On an Ultralight ``block`` is a page and only the first four bytes
        are stored (see :meth:`ultralight_write`).

        Args:
            block: 0-255.
            data: 16 bytes.

        Raises:
            NotSelected, AccessDenied, NoCard: as for :meth:`read_block`.
            ValueError, TypeError: ``block`` outside 0-255, ``data`` not 16 bytes.
        """
        if block.__class__ is not int or not 0 <= block <= 255:
            block = _checks.integer("block", block, 0, 255)
        if data.__class__ is not bytes or len(data) != 16:
            data = _checks.data("data", data, 16)
        handle = self._handle
        if not handle:
            raise self._closed("vq_write")
        status = self._vq_write(handle, block, data)
        if status:
            self._failed(status, "vq_write")

    def read_value(self, block: int) -> int:
        """The value of a value block (``vq_readval``), signed 32 bits.

        Raises:
            NotAValue: the block is not in value format.
        """
        if block.__class__ is not int or not 0 <= block <= 255:
            block = _checks.integer("block", block, 0, 255)
        handle = self._handle
        if not handle:
            raise self._closed("vq_readval")
        value = c_int32()
        status = self._vq_readval(handle, block, byref(value))
        if status:
            self._failed(status, "vq_readval")
        return value.value

    def _value_op(self, operation: str, fn: Callable[..., int], block: int, name: str, value: int, low: int) -> None:
        if block.__class__ is not int or not 0 <= block <= 255:
            block = _checks.integer("block", block, 0, 255)
        if value.__class__ is not int or not low <= value <= _checks.INT32_MAX:
            value = _checks.integer(name, value, low, _checks.INT32_MAX)
        handle = self._handle
        if not handle:
            raise self._closed(operation)
        status = fn(handle, block, value)
        if status:
            self._failed(status, operation)

    def init_value(self, block: int, value: int) -> None:
        """Makes a block a value block holding ``value`` (``vq_initval``), signed 32 bits."""
        self._value_op("vq_initval", self._vq_initval, block, "value", value, _checks.INT32_MIN)

    def increment(self, block: int, amount: int) -> None:
        """Adds ``amount`` (0 to 2**31 - 1) to a value block (``vq_increment``).

        Raises:
            ValueOverflow: the result would pass 2**31 - 1; the block is unchanged.
            NotAValue: the block is not in value format.
        """
        self._value_op("vq_increment", self._vq_increment, block, "amount", amount, 0)

    def decrement(self, block: int, amount: int) -> None:
        """Takes ``amount`` (0 to 2**31 - 1) from a value block (``vq_decrement``).

        Raises:
            ValueOverflow: the result would pass -2**31; the block is unchanged.
            NotAValue: the block is not in value format.
        """
        self._value_op("vq_decrement", self._vq_decrement, block, "amount", amount, 0)

    # -- Ultralight --------------------------------------------------------------

    def ultralight_read(self, page: int) -> bytes:
        """Reads four pages of an Ultralight from ``page`` on (``vq_read``): 16 bytes.

        The pages wrap from 15 to 0. No authentication is needed.
        """
        return self.read_block(_checks.integer("page", page, 0, 255))

    def ultralight_write(self, page: int, data: bytes) -> None:
        """Writes one 4-byte page of an Ultralight (``vq_write``, the compatibility write).

        Raises:
            AccessDenied: a read-only page (0, 1, or locked).
        """
        page = _checks.integer("page", page, 0, 255)
        raw = _checks.data("data", data, 4)
        self.write_block(page, raw + bytes(12))

    # -- CPU cards and SAMs -------------------------------------------------------

    def _answer(self, operation: str, fn: Callable[..., int]) -> bytes:
        """Calls an operation that answers a length and hexadecimal digits."""
        length = c_uint8()
        text = create_string_buffer(VQ_ANSWER_HEX_SIZE)
        self._call(operation, fn, byref(length), text)
        return self._from_hex(text.raw[: 2 * length.value], operation)

    @staticmethod
    def _from_hex(digits: bytes, operation: str) -> bytes:
        try:
            return bytes.fromhex(digits.decode("ascii"))
        except ValueError:
            raise LinkFailure(8, operation, f"the answer is no hexadecimal text: {digits!r}") from None

    def pro_reset(self) -> bytes:
        """Activates the selected Type A CPU card (``vq_pro_resethex``, RATS): its ATS.

        Raises:
            NotSelected: no card selected.
            NotSupported: the card is a memory card.
        """
        return self._answer("vq_pro_resethex", self._lib.vq_pro_resethex)

    def apdu(self, command: bytes, *, fwi: int = 8, frame_size: Optional[int] = None) -> Response:
        """Sends a command APDU to the activated contactless CPU card.

        Without ``frame_size`` the command goes in one frame of at most the
        card's frame size (``vq_pro_commandhex``); with it, command and answer
        are chained in frames of at most ``frame_size`` bytes, 16-255
        (``vq_pro_commandlink_hex``), for commands longer than one frame.

        Args:
            command: 1-255 bytes.
            fwi: the frame waiting integer, 0-14: the reader waits
                302 µs × 2**fwi for each frame.
            frame_size: 16-255, or None for one frame.

        Returns:
            The answer's data and status word; a status word other than 9000
            is the card's answer, not raised.

        Raises:
            InvalidArgument: the command does not fit one frame of the card.
            NotSelected: no activated card.
        """
        raw = _checks.data("command", command, None, 1, 255)
        fwi = _checks.integer("fwi", fwi, 0, 14)
        digits = raw.hex().upper().encode()
        if frame_size is None:
            answer = self._apdu_call("vq_pro_commandhex", self._lib.vq_pro_commandhex, len(raw), digits, fwi)
        else:
            frame_size = _checks.integer("frame_size", frame_size, 16, 255)
            answer = self._apdu_call(
                "vq_pro_commandlink_hex", self._lib.vq_pro_commandlink_hex, len(raw), digits, fwi, frame_size
            )
        return self._response(answer, "vq_pro_commandhex" if frame_size is None else "vq_pro_commandlink_hex")

    def _apdu_call(self, operation: str, fn: Callable[..., int], length: int, digits: bytes, *tail: int) -> bytes:
        answer_length = c_uint8()
        text = create_string_buffer(VQ_ANSWER_HEX_SIZE)
        self._call(operation, fn, length, digits, byref(answer_length), text, *tail)
        return self._from_hex(text.raw[: 2 * answer_length.value], operation)

    @staticmethod
    def _response(answer: bytes, operation: str) -> Response:
        if len(answer) < 2:
            raise LinkFailure(8, operation, "the card's answer holds no status word")
        return Response.from_bytes(answer)

    def pro_halt(self) -> None:
        """Deselects the activated CPU card (``vq_pro_halt``): it halts."""
        self._call("vq_pro_halt", self._lib.vq_pro_halt)

    def request_b(self, afi: int = 0, slots: int = 0, mode: RequestMode = RequestMode.IDLE) -> bytes:
        """REQB or WUPB in Type B mode (``vq_request_b``): the first card's 13-byte ATQB.

        Args:
            afi: application family, 0 for all.
            slots: 0-4, 2**slots slots.
            mode: IDLE (REQB) or ALL (WUPB, halted cards too).

        Bytes 1-4 of the answer are the card's identifier (PUPI) for :meth:`attrib`.
        """
        afi = _checks.integer("afi", afi, 0, 255)
        slots = _checks.integer("slots", slots, 0, 4)
        mode = _checks.integer("mode", mode, 0, 1)
        buf = create_string_buffer(VQ_REQUEST_B_SIZE)
        self._call("vq_request_b", self._lib.vq_request_b, afi, slots, mode, buf)
        return buf.raw[:13]

    def attrib(self, pupi: bytes, cid: int = 0) -> None:
        """Activates the ready Type B card with this identifier (``vq_attrib``).

        Args:
            pupi: 4 bytes, bytes 1-4 of the answer to :meth:`request_b`.
            cid: card identifier, 0-14.
        """
        raw = _checks.data("pupi", pupi, 4)
        cid = _checks.integer("cid", cid, 0, 14)
        self._call("vq_attrib", self._lib.vq_attrib, raw, cid)

    def select_seat(self, seat: Seat) -> None:
        """Chooses the contact seat or a SAM slot for the ``seat_*`` calls (``vq_setcpu``)."""
        seat = _checks.integer("seat", seat, 0x0C, 0x0F)
        self._call("vq_setcpu", self._lib.vq_setcpu, seat)

    def set_seat_parameters(self, seat: Seat, protocol: int, etu: int) -> None:
        """Stores a seat's protocol and time parameter, any byte each (``vq_setcpupara``).

        It does not choose the seat.
        """
        seat = _checks.integer("seat", seat, 0x0C, 0x0F)
        protocol = _checks.integer("protocol", protocol, 0, 255)
        etu = _checks.integer("etu", etu, 0, 255)
        self._call("vq_setcpupara", self._lib.vq_setcpupara, seat, protocol, etu)

    def seat_reset(self) -> bytes:
        """Powers the card in the chosen seat (``vq_cpureset_hex``): its answer to reset (ATR).

        Raises:
            NoCard: the seat is empty.
        """
        return self._answer("vq_cpureset_hex", self._lib.vq_cpureset_hex)

    def seat_apdu(self, command: bytes) -> Response:
        """Sends a command APDU (1-255 bytes) to the powered card in the chosen seat (``vq_cpuapdu_hex``).

        Raises:
            NotSelected: the card is not powered (:meth:`seat_reset` first).
            NoCard: the seat is empty.
        """
        raw = _checks.data("command", command, None, 1, 255)
        answer = self._apdu_call("vq_cpuapdu_hex", self._lib.vq_cpuapdu_hex, len(raw), raw.hex().upper().encode())
        return self._response(answer, "vq_cpuapdu_hex")

    def seat_power_down(self) -> None:
        """Takes the power of the card in the chosen seat (``vq_cpudown``)."""
        self._call("vq_cpudown", self._lib.vq_cpudown)

    # -- SHC1102 and FM11RF005 ------------------------------------------------

    def shc1102_authenticate(self, password: bytes) -> None:
        """Checks the 4-byte password of the SHC1102 that answered :meth:`request_shc1102` (``vq_auth_shc1102``)."""
        raw = _checks.data("password", password, 4)
        self._call("vq_auth_shc1102", self._lib.vq_auth_shc1102, raw)

    def shc1102_read(self, block: int) -> bytes:
        """Reads block 0-15 of an SHC1102 (``vq_read_shc1102``): 4 bytes."""
        block = _checks.integer("block", block, 0, 15)
        buf = create_string_buffer(4)
        self._call("vq_read_shc1102", self._lib.vq_read_shc1102, block, buf)
        return buf.raw

    def shc1102_write(self, block: int, data: bytes) -> None:
        """Writes 4 bytes to block 2-15 of an SHC1102 (``vq_write_shc1102``); block 8 is the password."""
        block = _checks.integer("block", block, 0, 15)
        raw = _checks.data("data", data, 4)
        self._call("vq_write_shc1102", self._lib.vq_write_shc1102, block, raw)

    def fm11rf005_serial(self) -> int:
        """The serial number of the FM11RF005 that answered :meth:`request` (``vq_getsnr_fm11rf005_hex``).

        The number as :meth:`card` gives it.
        """
        buf = create_string_buffer(9)
        self._call("vq_getsnr_fm11rf005_hex", self._lib.vq_getsnr_fm11rf005_hex, buf)
        return self._hex_number(buf.value, "vq_getsnr_fm11rf005_hex")

    def fm11rf005_read(self, address: int) -> bytes:
        """Reads block 0-15 of an FM11RF005 (``vq_read_fm11rf005_hex``): 4 bytes.

        The password is checked with :meth:`authenticate` (its first four key bytes).
        """
        address = _checks.integer("address", address, 0, 15)
        buf = create_string_buffer(9)
        self._call("vq_read_fm11rf005_hex", self._lib.vq_read_fm11rf005_hex, address, buf)
        return self._hex_number(buf.value, "vq_read_fm11rf005_hex").to_bytes(4, "big")

    def fm11rf005_write(self, address: int, data: bytes) -> None:
        """Writes 4 bytes to block 2-15 of an FM11RF005 (``vq_write_fm11rf005_hex``)."""
        address = _checks.integer("address", address, 0, 15)
        raw = _checks.data("data", data, 4)
        self._call("vq_write_fm11rf005_hex", self._lib.vq_write_fm11rf005_hex, address, raw.hex().upper().encode())

    @staticmethod
    def _hex_number(digits: bytes, operation: str) -> int:
        if len(digits) != 8:
            raise LinkFailure(8, operation, f"the answer is not 8 hexadecimal digits: {digits!r}")
        try:
            return int(digits, 16)
        except ValueError:
            raise LinkFailure(8, operation, f"the answer is not 8 hexadecimal digits: {digits!r}") from None

    # -- tracing ---------------------------------------------------------------------

    def trace(self, path: Union[str, os.PathLike[str]], keep_keys: bool = False) -> "Trace":
        """Traces every exchange to a pcapng file; the same as :func:`vqrf32.trace`.

        The trace is the process's: it records every handle, not this
        Reader's alone.
        """
        from .tracing import trace

        return trace(path, keep_keys)


def open(  # noqa: A001 - the package's own open, as vqrf32.open
    port: Union[str, os.PathLike[str]] = "USB", baud: int = 115200, rs485: Optional[int] = None
) -> Reader:
    """Opens a reader (``vq_open``).

    Args:
        port: ``"USB"`` (the emulated reader unless ``VQRF32_USB`` names a
            device), ``"COM1"``-``"COM20"`` (any case; ``VQRF32_COMn`` or
            ``/dev/ttyS0``-``/dev/ttyS19``), or a device: a path
            (``/dev/ttyUSB0``), ``tcp:HOST:PORT``, ``rfc2217:HOST:PORT``,
            ``pcsc:NAME``.
        baud: the line's rate.
        rs485: None for plain mode (every reader on the line answers), or an
            RS-485 address 0-255 (255: any reader on the bus).

    Returns:
        The open :class:`Reader`; use it as a context manager to close it.

    Raises:
        OpenError: the reader could not be opened; ``.reason`` says why.
        LibraryNotFound: libvqrf32 could not be loaded.
        TypeError, ValueError: arguments of the wrong type or out of range.
    """
    return Reader(port, baud, rs485)

