"""vqrf32: Python access to 13.56 MHz contactless card readers through libvqrf32.

Open a reader, find the card, authenticate and read::

    import vqrf32
    with vqrf32.open("USB") as r:
        serial = r.card()        # request, anticollision and select: the serial number as an int
        r.authenticate(block=4, key=bytes.fromhex("5E2D9C417A0B"), kind=vqrf32.Key.A)
        data = r.read_block(4)   # 16 bytes
        r.write_block(4, bytes(16))

Port ``"USB"`` opens the emulated reader built into the library unless
``VQRF32_USB`` names a device; :mod:`vqrf32.emulator` sets it up. Each
:class:`Reader` method is one library operation; a status other than 0
raises the :class:`ReaderError` subclass naming it (:class:`NoCard`,
:class:`AuthenticationFailed` ...). :func:`trace` records the exchanges to
a pcapng file, :func:`watch` hands them to a callback. The pytest plugin
(``vqrf32.pytest_plugin``) gives tests a ``reader`` fixture.

:data:`C_FUNCTIONS` tells which Python name covers each C function of
``vqrf32.h``. The hexadecimal variants (``vq_read_hex`` ...) and the
conversions (``hex_a``, ``a_hex``) have no method of their own: bytes are
the Python form, and ``bytes.hex()``/``bytes.fromhex()`` convert.
"""

from __future__ import annotations

from ._version import __version__
from .cards import (
    ControlMode,
    DisplayMode,
    Family,
    Key,
    RequestMode,
    Response,
    RfMode,
    Seat,
    family_of,
    first_block,
    sector_of,
)
from .errors import (
    AccessDenied,
    AuthenticationFailed,
    HandleClosed,
    InvalidArgument,
    LibraryError,
    LibraryNotFound,
    LinkFailure,
    NoCard,
    NotAValue,
    NotSelected,
    NotSupported,
    OpenError,
    ReaderError,
    TraceError,
    ValueOverflow,
    error_class,
    error_for,
    status_text,
)
from .reader import BAUD_RATES, Reader, open
from .tracing import Exchange, Trace, trace, watch

__all__ = [
    "__version__",
    "open",
    "Reader",
    "BAUD_RATES",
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
    "ReaderError",
    "NoCard",
    "AuthenticationFailed",
    "AccessDenied",
    "NotAValue",
    "InvalidArgument",
    "NotSelected",
    "NotSupported",
    "LinkFailure",
    "HandleClosed",
    "ValueOverflow",
    "OpenError",
    "TraceError",
    "LibraryError",
    "LibraryNotFound",
    "error_class",
    "error_for",
    "status_text",
    "trace",
    "Trace",
    "watch",
    "Exchange",
    "library_path",
    "C_FUNCTIONS",
]


def library_path() -> str:
    """The path (or name) of the libvqrf32 this package loaded, loading it if need be.

    Raises:
        LibraryNotFound: no libvqrf32 could be loaded.
    """
    from ._library import load

    return load().path


#: Which Python name covers each C function of vqrf32.h.
C_FUNCTIONS: dict[str, str] = {
    # port
    "vq_init": "open",  # "USB", "COM1"-"COM20" are ports 100 and 0-19
    "vq_init_485": "open",  # rs485=address
    "vq_set_addr": "open",  # rs485=address
    "vq_open": "open",
    "vq_exit": "Reader.close",
    "vq_change_addr": "Reader.change_address",
    "vq_changebaud_485": "Reader.change_baud",
    "vq_getver": "Reader.version",
    # reader peripherals
    "vq_beep": "Reader.beep",
    "vq_disp_str": "Reader.display",
    "vq_disp_mode": "Reader.display_mode",
    "vq_ctl_mode": "Reader.control_mode",
    "vq_setbright": "Reader.brightness",
    "vq_settimehex": "Reader.set_clock",
    "srd_alleeprom": "Reader.settings",
    "vq_srd_eeprom": "Reader.read_memory",
    "vq_srd_eepromhex": "Reader.read_memory",
    "vq_swr_eeprom": "Reader.write_memory",
    "vq_swr_eepromhex": "Reader.write_memory",
    # RF and card requests
    "vq_config_card": "Reader.config_card",
    "vq_reset": "Reader.reset_field",
    "vq_request": "Reader.request",
    "vq_request_shc1102": "Reader.request_shc1102",
    "vq_anticoll": "Reader.anticollision",
    "vq_anticoll2": "Reader.anticollision2",
    "vq_select": "Reader.select",
    "vq_select2": "Reader.select2",
    "vq_card": "Reader.card",
    "vq_halt": "Reader.halt",
    # MIFARE (and Ultralight, whose pages the block operations reach)
    "vq_load_key_hex": "Reader.load_key",
    "vq_authentication": "Reader.authenticate",  # without a key: the reader's key memory
    "vq_authentication_passaddr": "Reader.authenticate",  # with a key
    "vq_authentication_passaddr_hex": "Reader.authenticate",
    "vq_read": "Reader.read_block",  # also Reader.ultralight_read
    "vq_read_hex": "Reader.read_block",
    "vq_write": "Reader.write_block",  # also Reader.ultralight_write
    "vq_write_hex": "Reader.write_block",
    "vq_readval": "Reader.read_value",
    "vq_initval": "Reader.init_value",
    "vq_increment": "Reader.increment",
    "vq_decrement": "Reader.decrement",
    # CPU cards and SAMs
    "vq_pro_resethex": "Reader.pro_reset",
    "vq_pro_commandhex": "Reader.apdu",
    "vq_pro_commandlink_hex": "Reader.apdu",  # frame_size=...
    "vq_pro_halt": "Reader.pro_halt",
    "vq_request_b": "Reader.request_b",
    "vq_attrib": "Reader.attrib",
    "vq_setcpu": "Reader.select_seat",
    "vq_setcpupara": "Reader.set_seat_parameters",
    "vq_cpureset_hex": "Reader.seat_reset",
    "vq_cpuapdu_hex": "Reader.seat_apdu",
    "vq_cpudown": "Reader.seat_power_down",
    # other cards
    "vq_auth_shc1102": "Reader.shc1102_authenticate",
    "vq_read_shc1102": "Reader.shc1102_read",
    "vq_write_shc1102": "Reader.shc1102_write",
    "vq_getsnr_fm11rf005_hex": "Reader.fm11rf005_serial",
    "vq_read_fm11rf005_hex": "Reader.fm11rf005_read",
    "vq_write_fm11rf005_hex": "Reader.fm11rf005_write",
    # the trace
    "vq_trace_start": "trace",
    "vq_trace_stop": "Trace.stop",
    "vq_trace_flush": "Trace.flush",
    "vq_trace_limit": "Trace.limit",
    "vq_trace_dropped": "Trace.dropped",
    "vq_trace_watch": "watch",
    # statuses and open failures in words
    "vq_status_text": "status_text",  # also ReaderError.meaning
    "vq_open_failure": "OpenError",  # its .reason
    # conversion: bytes are the Python form
    "hex_a": "bytes.hex",
    "a_hex": "bytes.fromhex",
}
