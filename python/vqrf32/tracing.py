"""The protocol trace: every exchange to a pcapng file, or to a Python callback.

Both are the process's: a trace records the exchanges of every handle, and
starting a trace stops the one running.
"""

from __future__ import annotations

import os
import threading
from ctypes import byref, c_uint64

from . import _checks
from ._library import VQ_WATCHER, load
from .errors import TraceError, error_for

TYPE_CHECKING = False
if TYPE_CHECKING:
    import datetime as _dt
    from types import TracebackType
    from typing import Any, Callable, List, Optional, Type, Union

__all__ = ["Trace", "trace", "Exchange", "watch"]

_trace_lock = threading.Lock()
_current: Optional["Trace"] = None


class Trace:
    """A running trace to a pcapng file (``vq_trace_start``); a context manager.

    Made by :func:`trace`. Leaving the ``with`` block (or :meth:`stop`) ends
    it. Keys and passwords are replaced by zeros in the file unless
    ``keep_keys``.
    """

    def __init__(self, path: Union[str, os.PathLike[str]], keep_keys: bool = False) -> None:
        global _current
        self.path = os.fspath(path)
        if not isinstance(self.path, str):
            raise TypeError(f"path must be str or a path, not {type(self.path).__name__}")
        if not self.path:
            raise ValueError("path must not be empty")
        if not isinstance(keep_keys, bool):
            raise TypeError(f"keep_keys must be a bool, not {type(keep_keys).__name__}")
        self.keep_keys = keep_keys
        self._lib = load()
        with _trace_lock:
            status = self._lib.vq_trace_start(os.fsencode(self.path), 1 if keep_keys else 0)
            if status:
                _current = None  # a trace that was running stopped all the same
                raise TraceError(status, "vq_trace_start", path=self.path)
            _current = self

    @property
    def running(self) -> bool:
        """Whether this trace still runs (a later trace, or :meth:`stop`, ends it)."""
        return _current is self

    def flush(self) -> None:
        """Writes the records waiting to the file now (``vq_trace_flush``).

        Records otherwise reach the file within 100 ms.
        """
        if self.running:
            self._lib.vq_trace_flush()

    def limit(self, files: int, bytes_per_file: int) -> None:
        """Keeps only the latest ``files`` files (1-1000, 0 unbounded) of at most
        ``bytes_per_file`` bytes (4096 or more) from the next record on
        (``vq_trace_limit``): PATH the newest, PATH.1 ... the oldest.

        Raises:
            ValueError: out of range, or the trace does not run.
        """
        files = _checks.integer("files", files, 0, 1000)
        bytes_per_file = _checks.integer("bytes_per_file", bytes_per_file, 0, 2**64 - 1)
        if files and bytes_per_file < 4096:
            raise ValueError(f"bytes_per_file must be 4096 or more, not {bytes_per_file}")
        if not self.running:
            raise ValueError("the trace does not run")
        status = self._lib.vq_trace_limit(files, bytes_per_file)
        if status:
            raise error_for(status, "vq_trace_limit")

    @property
    def dropped(self) -> int:
        """How many exchanges went with the files a bounded trace deleted (``vq_trace_dropped``)."""
        count = c_uint64()
        status = self._lib.vq_trace_dropped(byref(count))
        if status:
            raise error_for(status, "vq_trace_dropped")
        return count.value

    def stop(self) -> None:
        """Ends the trace (``vq_trace_stop``). Stopping again does nothing.

        Raises:
            TraceError: the file is incomplete: the trace stopped by itself
                (a full disk, a reader of the FIFO that left) or its last
                records could not be written.
        """
        global _current
        with _trace_lock:
            if _current is not self:
                return
            _current = None
            status = self._lib.vq_trace_stop()
        if status:
            raise TraceError(status, "vq_trace_stop", path=self.path)

    def __enter__(self) -> "Trace":
        return self

    def __exit__(
        self,
        exc_type: Optional[Type[BaseException]],
        exc: Optional[BaseException],
        tb: Optional[TracebackType],
    ) -> None:
        try:
            self.stop()
        except TraceError:
            if exc is None:
                raise  # an exception already on its way is the one to tell

    def __repr__(self) -> str:
        keys = " keys kept" if self.keep_keys else ""
        state = "" if self.running else " stopped"
        return f"<vqrf32.Trace {self.path!r}{keys}{state}>"


def trace(path: Union[str, os.PathLike[str]], keep_keys: bool = False) -> Trace:
    """Starts tracing every exchange of every handle to a pcapng file.

    Use it as a context manager; the trace ends with the block::

        with vqrf32.trace("session.pcapng"):
            reader.card()

    Args:
        path: the file, created or replaced. A symbolic link is never
            written through.
        keep_keys: keep keys and passwords in the file (they are replaced by
            zeros otherwise).

    Returns:
        The running :class:`Trace`.

    Raises:
        TraceError: the file cannot be created (a missing folder, no
            permission, a symbolic link, a FIFO nobody reads).
    """
    return Trace(path, keep_keys)


class Exchange:
    """One exchange with a reader, as a :func:`watch` callback gets it.

    Attributes:
        started_us: when the request went out, microseconds since 1970.
        duration_us: microseconds until the answer came or the wait ended.
        port: the port number as ``vq_init`` had it; -1 for a device opened by name.
        handle: the reader's handle, 0 while it opens.
        op: the operation's code.
        name: the operation's name, ``"Read"``.
        request: the request's fields in words, ``"block=4"`` (keys as zeros).
        answer: the answer's fields; ``""`` when it has none.
        status: the reader's status; 8 when no usable answer came.
    """

    __slots__ = ("started_us", "duration_us", "port", "handle", "op", "name", "request", "answer", "status")

    def __init__(
        self,
        started_us: int,
        duration_us: int,
        port: int,
        handle: int,
        op: int,
        name: str,
        request: str,
        answer: str,
        status: int,
    ) -> None:
        self.started_us = started_us
        self.duration_us = duration_us
        self.port = port
        self.handle = handle
        self.op = op
        self.name = name
        self.request = request
        self.answer = answer
        self.status = status

    def _fields(self) -> tuple:
        return tuple(getattr(self, name) for name in self.__slots__)

    def __eq__(self, other: object) -> bool:
        if not isinstance(other, Exchange):
            return NotImplemented
        return self._fields() == other._fields()

    def __hash__(self) -> int:
        return hash(self._fields())

    def __repr__(self) -> str:
        fields = ", ".join(f"{name}={getattr(self, name)!r}" for name in self.__slots__)
        return f"Exchange({fields})"

    @property
    def started(self) -> "_dt.datetime":
        """When the request went out, as an aware datetime in UTC."""
        import datetime

        return datetime.datetime.fromtimestamp(self.started_us / 1e6, datetime.timezone.utc)


def _text(raw: Optional[bytes]) -> str:
    return raw.decode("utf-8", "replace") if raw else ""


class _Watchers:
    """The Python callbacks behind the library's one watcher.

    The C watcher is installed while at least one callback watches; each
    exchange goes to every callback. An exception a callback raises is kept
    and raised when its ``watch`` block ends.
    """

    def __init__(self) -> None:
        self.lock = threading.Lock()
        self.entries: List["_Entry"] = []
        self.snapshot: tuple = ()
        self.c_watcher: Any = None  # the CFUNCTYPE object, alive while installed
        self.exit_hook = False

    def dispatch(self, exchange_p: Any, _context: Any) -> None:
        try:
            e = exchange_p.contents
            exchange = Exchange(
                e.started,
                e.duration,
                e.port,
                e.handle,
                e.op,
                _text(e.name),
                _text(e.request),
                _text(e.answer),
                e.status,
            )
        except BaseException:  # noqa: BLE001 - nothing may leave a C callback
            return
        for entry in self.snapshot:
            try:
                entry.callback(exchange)
            except BaseException as error:  # noqa: BLE001
                if entry.error is None:
                    entry.error = error

    def add(self, entry: "_Entry") -> None:
        lib = load()
        with self.lock:
            self.entries.append(entry)
            self.snapshot = tuple(self.entries)
            if self.c_watcher is None:
                c_watcher = VQ_WATCHER(self.dispatch)
                status = lib.vq_trace_watch(c_watcher, None)
                if status:
                    self.entries.remove(entry)
                    self.snapshot = tuple(self.entries)
                    raise error_for(status, "vq_trace_watch")
                self.c_watcher = c_watcher
                if not self.exit_hook:
                    # A watch still open at exit (entered, never left) must not
                    # be called once the interpreter is gone.
                    import atexit

                    atexit.register(self.stop_all)
                    self.exit_hook = True

    def remove(self, entry: "_Entry") -> None:
        lib = load()
        with self.lock:
            if entry in self.entries:
                self.entries.remove(entry)
            self.snapshot = tuple(self.entries)
            if not self.entries and self.c_watcher is not None:
                # Returns once no call of the old watcher runs: only then may it be freed.
                lib.vq_trace_watch(VQ_WATCHER(), None)  # a null watcher
                self.c_watcher = None


    def stop_all(self) -> None:
        with self.lock:
            self.entries.clear()
            self.snapshot = ()
            if self.c_watcher is not None:
                load().vq_trace_watch(VQ_WATCHER(), None)
                self.c_watcher = None


class _Entry:
    def __init__(self, callback: Callable[[Exchange], Any]) -> None:
        self.callback = callback
        self.error: Optional[BaseException] = None


_watchers = _Watchers()


class watch:  # noqa: N801 - used as a function: ``with vqrf32.watch(print):``
    """Calls ``callback(exchange)`` for every exchange while the block runs (``vq_trace_watch``).

    The callback runs on the thread of each exchange, right after it; it must
    return quickly and must not call the library. An exception it raises
    does not stop the exchanges: the first one is raised when the block
    ends. Several watches may run at once::

        seen = []
        with vqrf32.watch(seen.append):
            reader.card()
        print(seen[0].name, seen[0].request, seen[0].answer)

    Raises:
        TypeError: callback is not callable.
    """

    def __init__(self, callback: Callable[[Exchange], Any]) -> None:
        if not callable(callback):
            raise TypeError(f"callback must be callable, not {type(callback).__name__}")
        self._entry = _Entry(callback)

    def __enter__(self) -> "watch":
        _watchers.add(self._entry)
        return self

    def __exit__(
        self,
        exc_type: Optional[Type[BaseException]],
        exc: Optional[BaseException],
        tb: Optional[TracebackType],
    ) -> None:
        _watchers.remove(self._entry)
        error = self._entry.error
        if error is not None and exc is None:
            raise error

