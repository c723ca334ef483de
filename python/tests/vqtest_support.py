"""What several test modules share."""

from __future__ import annotations

import os
from pathlib import Path

import vqrf32

#: Every key of the emulated reader's default card.
KEY = bytes.fromhex("5E2D9C417A0B")
#: The serial number of the emulated reader's default card.
SERIAL = 0xD43C518A

#: The source checkout (python/tests/../..).
ROOT = Path(__file__).resolve().parents[2]


def child_env(**extra: str) -> dict:
    """The environment for a child Python: the same package and library as this process."""
    env = dict(os.environ)
    env["VQRF32_LIBRARY"] = vqrf32.library_path()
    package_dir = str(Path(vqrf32.__file__).resolve().parent.parent)
    env["PYTHONPATH"] = os.pathsep.join(p for p in (package_dir, env.get("PYTHONPATH")) if p)
    env.update(extra)
    return env
