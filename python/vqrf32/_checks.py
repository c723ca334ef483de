"""Argument checks that run before anything reaches the reader.

Wrong types raise TypeError, wrong lengths and ranges ValueError, each naming
the argument. The Reader's hot paths test the common case inline (an int in
range, bytes of the right length) and call these only for the rest.
"""

from __future__ import annotations

import operator

TYPE_CHECKING = False
if TYPE_CHECKING:
    from typing import Any, Iterable, Optional

INT32_MIN = -(2**31)
INT32_MAX = 2**31 - 1


def integer(name: str, value: Any, low: int, high: int) -> int:
    """``value`` as an int in ``low``-``high``: any integer type but bool."""
    if isinstance(value, bool):
        raise TypeError(f"{name} must be an int, not bool")
    try:
        number = operator.index(value)
    except TypeError:
        raise TypeError(f"{name} must be an int, not {type(value).__name__}") from None
    if not low <= number <= high:
        raise ValueError(f"{name} must be {low}-{high}, not {number}")
    return number


def one_of(name: str, value: Any, allowed: Iterable[int]) -> int:
    """``value`` as an int that is one of ``allowed``."""
    allowed = tuple(allowed)
    number = integer(name, value, -(2**63), 2**63)
    if number not in allowed:
        raise ValueError(f"{name} must be one of {', '.join(str(a) for a in allowed)}, not {number}")
    return number


def data(name: str, value: Any, length: Optional[int] = None, low: int = 0, high: int = 255) -> bytes:
    """``value`` as bytes of exactly ``length`` (or ``low``-``high``) bytes.

    bytes, bytearray and memoryview are taken; str never is (hexadecimal text
    is converted by the caller with ``bytes.fromhex``).
    """
    if isinstance(value, str):
        raise TypeError(f"{name} must be bytes, not str (bytes.fromhex() converts hexadecimal text)")
    if not isinstance(value, (bytes, bytearray, memoryview)):
        raise TypeError(f"{name} must be bytes, not {type(value).__name__}")
    raw = bytes(value)
    if length is not None:
        if len(raw) != length:
            raise ValueError(f"{name} must be {length} bytes, not {len(raw)}")
    elif not low <= len(raw) <= high:
        raise ValueError(f"{name} must be {low}-{high} bytes, not {len(raw)}")
    return raw


def text(name: str, value: Any, longest: int) -> bytes:
    """``value`` as ASCII of at most ``longest`` characters, without NUL."""
    if not isinstance(value, str):
        raise TypeError(f"{name} must be str, not {type(value).__name__}")
    try:
        raw = value.encode("ascii")
    except UnicodeEncodeError:
        raise ValueError(f"{name} must be ASCII: {value!r}") from None
    if len(raw) > longest:
        raise ValueError(f"{name} must be at most {longest} characters, not {len(raw)}")
    if b"\0" in raw:
        raise ValueError(f"{name} must not hold a NUL character")
    return raw
