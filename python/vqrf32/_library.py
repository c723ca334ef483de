"""Finding and loading libvqrf32, and the ctypes prototype of every function.

The library is loaded on first use, not at import, so that ``import vqrf32``
(and pytest, which imports the plugin of every installed package) works on a
machine without it. Where it is looked for, in this order:

1. ``VQRF32_LIBRARY``: the path of the library. When set it is the only
   candidate.
2. ``vqrf32/_install_paths.py``, written by the CMake install: ``LIBRARY``.
3. A source checkout (``python/vqrf32`` beside ``reader/include/vqrf32.h``):
   ``build/release/reader/libvqrf32.so``.
4. The system's search: ``ctypes.util.find_library("vqrf32")``, then the
   library's file name with its major version (``libvqrf32.so.7``).

Every function of ``vqrf32.h`` and ``vqrf32_emu.h`` gets its ``argtypes`` and
``restype`` once, here. Byte buffers, in or out, are ``c_char_p``: ``bytes``
pass without a copy and ``create_string_buffer`` arrays are filled in place.
"""

from __future__ import annotations

import ctypes
import os
import threading
from ctypes import (
    CFUNCTYPE,
    POINTER,
    Structure,
    c_char_p,
    c_int16,
    c_int32,
    c_int64,
    c_uint8,
    c_uint16,
    c_uint32,
    c_uint64,
    c_void_p,
)
TYPE_CHECKING = False
if TYPE_CHECKING:
    from typing import Any, Callable, Dict, List, Optional, Sequence, Tuple

from ._version import __version__
from .errors import LibraryError, LibraryNotFound

ENV_LIBRARY = "VQRF32_LIBRARY"

# Constants of vqrf32.h and vqrf32_emu.h.
VQRF32_USB = 100
VQ_VERSION_SIZE = 100
VQ_BLOCK_SIZE = 16
VQ_EEPROM_SIZE = 512
VQ_SETTINGS_SIZE = 16
VQ_KEY_SECTORS = 64
VQ_ANSWER_HEX_SIZE = 511
VQ_REQUEST_B_SIZE = 256
VQ_OPEN_FAILURE_SIZE = 512
VQEMU_BAD_ARG = -1
VQEMU_NO_CARD = -2
VQEMU_KIND_SIZE = 16


class VqExchange(Structure):
    """``struct vq_exchange``: one exchange, as a watcher is handed it."""

    _fields_ = [
        ("started", c_int64),
        ("duration", c_int32),
        ("port", c_int16),
        ("handle", c_int32),
        ("op", c_uint8),
        ("name", c_char_p),
        ("request", c_char_p),
        ("answer", c_char_p),
        ("status", c_int16),
    ]


VQ_WATCHER = CFUNCTYPE(None, POINTER(VqExchange), c_void_p)

_I32, _I16, _U8, _U16, _U32, _U64 = c_int32, c_int16, c_uint8, c_uint16, c_uint32, c_uint64
_TEXT = c_char_p  # char*, const char*
_BYTES = c_char_p  # uint8_t*, const uint8_t*

# name: (restype, argtypes), in the order of the headers.
PROTOTYPES: Dict[str, Tuple[Any, List[Any]]] = {
    # vqrf32.h: port
    "vq_init": (_I32, [_I16, _I32]),
    "vq_init_485": (_I32, [_I16, _I32]),
    "vq_exit": (_I16, [_I32]),
    "vq_set_addr": (_I16, [_U8]),
    "vq_change_addr": (_I16, [_I32, _U8]),
    "vq_changebaud_485": (_I16, [_I32, _I32]),
    "vq_getver": (_I16, [_I32, _TEXT]),
    # reader peripherals
    "vq_beep": (_I16, [_I32, _U16]),
    "vq_disp_str": (_I16, [_I32, _TEXT]),
    "vq_disp_mode": (_I16, [_I32, _U8]),
    "vq_ctl_mode": (_I16, [_I32, _U8]),
    "vq_setbright": (_I16, [_I32, _U8]),
    "vq_settimehex": (_I16, [_I32, _TEXT]),
    "srd_alleeprom": (_I16, [_I32, _U8, _U8, _BYTES]),
    "vq_srd_eeprom": (_I16, [_I32, _I32, _I32, _BYTES]),
    "vq_swr_eeprom": (_I16, [_I32, _I32, _I32, _BYTES]),
    "vq_srd_eepromhex": (_I16, [_I32, _I32, _I32, _TEXT]),
    "vq_swr_eepromhex": (_I16, [_I32, _I32, _I32, _TEXT]),
    # RF and card requests
    "vq_config_card": (_I16, [_I32, _U8]),
    "vq_reset": (_I16, [_I32, _U16]),
    "vq_request": (_I16, [_I32, _U8, POINTER(_U16)]),
    "vq_request_shc1102": (_I16, [_I32, _U8, POINTER(_U16)]),
    "vq_anticoll": (_I16, [_I32, _U8, POINTER(_U32)]),
    "vq_anticoll2": (_I16, [_I32, _U8, POINTER(_U32)]),
    "vq_select": (_I16, [_I32, _U32, POINTER(_U8)]),
    "vq_select2": (_I16, [_I32, _U32, POINTER(_U8)]),
    "vq_card": (_I16, [_I32, _U8, POINTER(_U32)]),
    "vq_halt": (_I16, [_I32]),
    # MIFARE
    "vq_load_key_hex": (_I16, [_I32, _U8, _U8, _TEXT]),
    "vq_authentication": (_I16, [_I32, _U8, _U8]),
    "vq_authentication_passaddr": (_I16, [_I32, _U8, _U8, _BYTES]),
    "vq_authentication_passaddr_hex": (_I16, [_I32, _U8, _U8, _TEXT]),
    "vq_read": (_I16, [_I32, _U8, _BYTES]),
    "vq_read_hex": (_I16, [_I32, _U8, _TEXT]),
    "vq_write": (_I16, [_I32, _U8, _BYTES]),
    "vq_write_hex": (_I16, [_I32, _U8, _TEXT]),
    "vq_readval": (_I16, [_I32, _U8, POINTER(_I32)]),
    "vq_initval": (_I16, [_I32, _U8, _I32]),
    "vq_increment": (_I16, [_I32, _U8, _I32]),
    "vq_decrement": (_I16, [_I32, _U8, _I32]),
    # CPU cards and SAMs
    "vq_pro_resethex": (_I16, [_I32, POINTER(_U8), _TEXT]),
    "vq_pro_commandhex": (_I16, [_I32, _U8, _TEXT, POINTER(_U8), _TEXT, _U8]),
    "vq_pro_commandlink_hex": (_I16, [_I32, _U8, _TEXT, POINTER(_U8), _TEXT, _U8, _U8]),
    "vq_pro_halt": (_I16, [_I32]),
    "vq_request_b": (_I16, [_I32, _U8, _U8, _U8, _BYTES]),
    "vq_attrib": (_I16, [_I32, _BYTES, _U8]),
    "vq_setcpu": (_I16, [_I32, _U8]),
    "vq_setcpupara": (_I16, [_I32, _U8, _U8, _U8]),
    "vq_cpureset_hex": (_I16, [_I32, POINTER(_U8), _TEXT]),
    "vq_cpuapdu_hex": (_I16, [_I32, _U8, _TEXT, POINTER(_U8), _TEXT]),
    "vq_cpudown": (_I16, [_I32]),
    # other cards
    "vq_auth_shc1102": (_I16, [_I32, _BYTES]),
    "vq_read_shc1102": (_I16, [_I32, _U8, _BYTES]),
    "vq_write_shc1102": (_I16, [_I32, _U8, _BYTES]),
    "vq_getsnr_fm11rf005_hex": (_I16, [_I32, _TEXT]),
    "vq_read_fm11rf005_hex": (_I16, [_I32, _U8, _TEXT]),
    "vq_write_fm11rf005_hex": (_I16, [_I32, _U8, _TEXT]),
    # the trace
    "vq_trace_start": (_I16, [_TEXT, _U8]),
    "vq_trace_stop": (_I16, []),
    "vq_trace_flush": (_I16, []),
    "vq_trace_limit": (_I16, [_U32, _U64]),
    "vq_trace_dropped": (_I16, [POINTER(_U64)]),
    "vq_trace_watch": (_I16, [VQ_WATCHER, c_void_p]),
    # statuses and open failures in words, opening by name
    "vq_status_text": (c_char_p, [_I32]),
    "vq_open_failure": (_I16, [_TEXT, _I32]),
    "vq_open": (_I32, [_TEXT, _I32, _I16]),
    # conversion
    "hex_a": (_I16, [_BYTES, _TEXT, _I32]),
    "a_hex": (_I16, [_TEXT, _BYTES, _I32]),
    # vqrf32_emu.h
    "vqemu_reset": (_I32, []),
    "vqemu_set_field": (_I32, [_TEXT]),
    "vqemu_field_errors": (_I32, [_TEXT, _I32]),
    "vqemu_place_card": (_I32, [_TEXT, _U32]),
    "vqemu_place_card_image": (_I32, [_TEXT, _BYTES, _I32]),
    "vqemu_remove_card": (_I32, [_I32]),
    "vqemu_clear_field": (_I32, []),
    "vqemu_cards": (_I32, [POINTER(_I32), _I32]),
    "vqemu_cards_aside": (_I32, [POINTER(_I32), _I32]),
    "vqemu_card_kind": (_I32, [_I32, _TEXT, _I32]),
    "vqemu_card_serial": (_I32, [_I32, POINTER(_U32)]),
    "vqemu_card_halted": (_I32, [_I32]),
    "vqemu_card_block_count": (_I32, [_I32]),
    "vqemu_card_block": (_I32, [_I32, _I32, _BYTES]),
    "vqemu_set_card_block": (_I32, [_I32, _I32, _BYTES]),
    "vqemu_leave_field_after": (_I32, [_I32, _I32]),
    "vqemu_tear_write": (_I32, [_I32, _I32, _I32]),
    "vqemu_put_back": (_I32, [_I32]),
    "vqemu_set_stuck_block": (_I32, [_I32, _I32, _I32]),
    "vqemu_fail_call": (_I32, [_TEXT, _I32, _I32]),
    "vqemu_set_silent": (_I32, [_I32]),
    "vqemu_power_cycle": (_I32, []),
    "vqemu_answer_only_at_baud": (_I32, [_I32]),
    "vqemu_reader_state": (_I32, [_TEXT, _I32]),
    "vqemu_reader_key": (_I32, [_I32, _I32, _I32, _BYTES]),
}

# The operations a Reader calls in tight loops, bound a second time with
# their result type only. ctypes then passes each argument as a C int (or a
# buffer's address) without a converter object per argument, which halves
# the cost of a call. The Reader range-checks every integer before such a
# call, so an int carries exactly the value the prototype's narrower type
# would (handles are int32, blocks 0-255).
FAST: Tuple[str, ...] = ("vq_read", "vq_write", "vq_readval", "vq_initval", "vq_increment", "vq_decrement")


class _Missing:
    """Stands for a function the loaded library lacks: calling it says so."""

    def __init__(self, name: str, path: str) -> None:
        self.__name__ = name
        self._path = path
        self.argtypes: Sequence[Any] = ()
        self.restype: Any = None

    def __call__(self, *args: Any) -> Any:
        raise LibraryError(
            f"{self._path} has no {self.__name__}: the library is older than this package (vqrf32 {__version__})"
        )


class Library:
    """libvqrf32 loaded, one attribute per C function with its prototype set.

    ``fast`` holds the twins of :data:`FAST` without argument types.
    ``missing`` names the functions the library lacks; calling one raises
    :class:`~vqrf32.errors.LibraryError`.
    """

    def __init__(self, cdll: ctypes.CDLL, path: str) -> None:
        self.cdll = cdll
        self.path = path
        self.missing: List[str] = []
        self.fast: Dict[str, Callable[..., int]] = {}
        for name, (restype, argtypes) in PROTOTYPES.items():
            try:
                fn = getattr(cdll, name)
            except AttributeError:
                self.missing.append(name)
                setattr(self, name, _Missing(name, path))
                continue
            fn.restype = restype
            fn.argtypes = argtypes
            setattr(self, name, fn)
        for name in FAST:
            if name in self.missing:
                self.fast[name] = getattr(self, name)
                continue
            twin = cdll._FuncPtr((name, cdll))  # a second function object: its own (empty) argtypes
            twin.restype = PROTOTYPES[name][0]
            self.fast[name] = twin

    def __getattr__(self, name: str) -> Any:  # for type checkers: every C name is an attribute
        raise AttributeError(name)


_lock = threading.Lock()
_loaded: Optional[Library] = None


def _source_checkout_library() -> Optional[str]:
    package = os.path.dirname(os.path.realpath(__file__))
    python_dir = os.path.dirname(package)
    root = os.path.dirname(python_dir)
    if os.path.basename(python_dir) == "python" and os.path.isfile(os.path.join(root, "reader", "include", "vqrf32.h")):
        return os.path.join(root, "build", "release", "reader", "libvqrf32.so")
    return None


def candidates() -> List[Tuple[str, str]]:
    """The places the library is looked for, in order: (how it was found, path or name)."""
    explicit = os.environ.get(ENV_LIBRARY)
    if explicit:
        return [(f"{ENV_LIBRARY}={explicit}", explicit)]
    found: List[Tuple[str, str]] = []
    try:
        from . import _install_paths  # type: ignore[attr-defined]  # written by the install
    except ImportError:
        pass
    else:
        installed = getattr(_install_paths, "LIBRARY", None)
        if installed:
            # Absolute, or relative to the package's folder (a tree moved with its prefix still holds).
            where = os.path.join(os.path.dirname(os.path.abspath(_install_paths.__file__)), installed)
            found.append(("the installed library", os.path.normpath(where)))
    checkout = _source_checkout_library()
    if checkout is not None:
        found.append(("the source checkout's build", checkout))
    import ctypes.util  # late: it brings subprocess and re, which a plain import does not need

    system = ctypes.util.find_library("vqrf32")
    if system:
        found.append(("find_library('vqrf32')", system))
    major = __version__.split(".")[0]
    found.append(("the system's search path", f"libvqrf32.so.{major}"))
    return found


def load() -> Library:
    """libvqrf32, loaded on the first call and kept for the process.

    Raises:
        LibraryNotFound: no candidate loads; the message names each one tried
            and why it failed.
    """
    global _loaded
    lib = _loaded
    if lib is not None:
        return lib
    with _lock:
        if _loaded is not None:
            return _loaded
        tried: List[str] = []
        for how, where in candidates():
            try:
                cdll = ctypes.CDLL(where)
            except OSError as e:
                tried.append(f"  {how}: {where}: {e}")
                continue
            _loaded = Library(cdll, os.path.abspath(where) if os.sep in where else where)
            return _loaded
        raise LibraryNotFound(
            "libvqrf32 could not be loaded. Tried:\n"
            + "\n".join(tried)
            + f"\nSet {ENV_LIBRARY} to the path of libvqrf32.so."
        )
