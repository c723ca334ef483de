"""Exceptions of the vqrf32 package.

Every operation of libvqrf32 returns a status: 0 on success, 1-10 otherwise.
A status other than 0 is raised as the subclass of :class:`ReaderError` that
names what it means::

    try:
        reader.authenticate(block=4, key=bytes(6))
    except vqrf32.AuthenticationFailed as e:
        print(e.status, e.meaning, e.operation)   # 2 "the card refused the key" vq_authentication_passaddr

``except vqrf32.ReaderError`` catches them all. Arguments that Python can judge
alone (a key of 5 bytes, a block of 300) never reach the reader: they raise
``TypeError`` or ``ValueError`` naming the argument.
"""

from __future__ import annotations

TYPE_CHECKING = False
if TYPE_CHECKING:
    from typing import Dict, Optional, Tuple, Type

__all__ = [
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
]

def status_text(status: int) -> str:
    """What a status (0-10) or an open result (-1 to -4, -115) means, in English.

    The text comes from libvqrf32 (``vq_status_text``), the one table of
    them; an empty string for a value the library does not define, and when
    the library cannot be loaded.
    """
    from . import _library  # late: errors are importable without the library

    try:
        lib = _library.load()
    except LibraryError:
        return ""
    if not -(2**31) <= status < 2**31:
        return ""
    text = lib.vq_status_text(status)
    return text.decode("utf-8", "replace") if text else ""


class ReaderError(Exception):
    """A libvqrf32 operation ended with a status other than 0.

    Attributes:
        status: the library's status (1-10; the negative open results for
            :class:`OpenError`).
        meaning: what the status means, in the library's words
            (``vq_status_text``).
        operation: the C function that gave it (``"vq_read"``), or the
            Python name when no C function was called.
    """

    status: int
    meaning: str
    operation: str

    def __init__(self, status: int, operation: str = "", meaning: Optional[str] = None) -> None:
        self.status = status
        self.operation = operation
        self.meaning = status_text(status) if meaning is None else meaning
        super().__init__(self._message())

    def _message(self) -> str:
        where = f"{self.operation}: " if self.operation else ""
        return f"{where}{self.meaning or 'unknown status'} (status {self.status})"

    def __reduce__(self) -> Tuple[type, tuple]:
        return (type(self), (self.status, self.operation, self.meaning))


class NoCard(ReaderError):
    """Status 1: no card answered (empty field, RF off, the card left, an empty seat)."""


class AuthenticationFailed(ReaderError):
    """Status 2: the card refused the key or password."""


class AccessDenied(ReaderError):
    """Status 3: the card's access conditions forbid the operation (block 0, a read-only page ...)."""


class NotAValue(ReaderError):
    """Status 4: the block is not in value format, or is a trailer or block 0."""


class InvalidArgument(ReaderError):
    """Status 5: the library or the card refused an argument (a block outside the card ...)."""


class NotSelected(ReaderError):
    """Status 6: no card selected, the sector not authenticated, or no card activated or powered."""


class NotSupported(ReaderError):
    """Status 7: not supported by this card or this reader."""


class LinkFailure(ReaderError):
    """Status 8: the reader did not answer in time, or answered garbage."""


class HandleClosed(ReaderError):
    """Status 9: the reader is not open (closed by :meth:`Reader.close`, or by the emulator's reset)."""


class ValueOverflow(ReaderError):
    """Status 10: an increment or decrement would leave the signed 32-bit range."""


class OpenError(ReaderError):
    """A reader could not be opened.

    Attributes:
        status: -1 bad port name, rate or address; -2 the port cannot be
            opened; -3 no reader answered; -4 too many readers are open;
            -115 the reader speaks another protocol generation.
        meaning: what the status means (``vq_status_text``).
        reason: why, naming the device, as the library saw it
            (``vq_open_failure``): ``"tcp:127.0.0.1:1: connection refused"``.
        port: the port that was asked for.
    """

    reason: str
    port: str

    def __init__(
        self,
        status: int,
        operation: str = "vq_open",
        meaning: Optional[str] = None,
        reason: str = "",
        port: str = "",
    ) -> None:
        self.reason = reason
        self.port = port
        super().__init__(status, operation, meaning)

    def _message(self) -> str:
        why = self.reason or self.meaning or f"status {self.status}"
        port = self.port or "the reader"
        if why.startswith(f"{port}: "):  # the reason names the device, which is the port itself
            return f"cannot open {why}"
        return f"cannot open {port}: {why}"

    def __reduce__(self) -> Tuple[type, tuple]:
        return (type(self), (self.status, self.operation, self.meaning, self.reason, self.port))


class TraceError(ReaderError, OSError):
    """A trace could not be started, or stopped with its file incomplete.

    Also an ``OSError``: the cause is the file (a folder that is missing, no
    permission, a symbolic link, a FIFO nobody reads, a full disk).

    Attributes:
        path: the trace file.
    """

    path: str

    def __init__(self, status: int, operation: str = "", meaning: Optional[str] = None, path: str = "") -> None:
        self.path = path
        super().__init__(status, operation, meaning)

    def _message(self) -> str:
        if self.operation == "vq_trace_stop":
            return (
                f"the trace {self.path!r} is incomplete: it stopped by itself or its last records "
                "could not be written"
            )
        if self.operation == "vq_trace_start":
            return (
                f"cannot trace to {self.path!r}: the file cannot be created (a missing folder, no permission, "
                "a symbolic link or a FIFO nobody reads)"
            )
        return super()._message()

    def __reduce__(self) -> Tuple[type, tuple]:
        return (type(self), (self.status, self.operation, self.meaning, self.path))


class LibraryError(OSError):
    """libvqrf32 cannot be used: not found, or too old for a function this package calls."""


class LibraryNotFound(LibraryError):
    """No libvqrf32 could be loaded; the message lists every place that was tried."""


_BY_STATUS: Dict[int, Type[ReaderError]] = {
    1: NoCard,
    2: AuthenticationFailed,
    3: AccessDenied,
    4: NotAValue,
    5: InvalidArgument,
    6: NotSelected,
    7: NotSupported,
    8: LinkFailure,
    9: HandleClosed,
    10: ValueOverflow,
}


def error_class(status: int) -> Type[ReaderError]:
    """The exception class raised for a status.

    1-10 give their own subclass (:class:`NoCard` ... :class:`ValueOverflow`),
    the negative open results :class:`OpenError`, anything else
    :class:`ReaderError` itself.
    """
    cls = _BY_STATUS.get(status)
    if cls is not None:
        return cls
    return OpenError if status < 0 else ReaderError


def error_for(status: int, operation: str = "") -> ReaderError:
    """The exception for a status that an operation gave, ready to raise."""
    return error_class(status)(status, operation)
