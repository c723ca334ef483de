#!/usr/bin/env python3
"""What the Python package costs beside C, measured on an optimised build.

  python_bench.py BUILD-DIR

1. A block read on the emulated reader inside the library, one call at a
   time: from Python (vqrf32.Reader.read_block) beside the same vq_read from
   C (c_reads call), the best of fifteen runs of 50000 each. Goal: at most
   1.5 µs a call from Python.
2. A whole S70 read over a pseudo-terminal at 115200 baud against
   vqrf32-emu, as taplab-dump read takes it (for each sector the card found
   and authenticated with key A, key B and key A again, then every block):
   from open to close, by a Python script beside the same calls from C
   (c_reads s70), alternately, five times each. Goal: Python within 1.02 x C.
   Also, without a goal, the script from its start to its end beside
   taplab-dump read from its start to its end: the interpreter's start is a
   cost a Python program pays once, whatever it reads.

Exits 1 when a goal is missed or a measurement cannot be made.
"""

from __future__ import annotations

import os
import pathlib
import statistics
import subprocess
import sys
import tempfile
import time
import timeit

READ_GOAL_US = 1.5
S70_GOAL_RATIO = 1.02
KEY = "5E2D9C417A0B"

# What taplab-dump read does, as a script a user would write.
S70_SCRIPT = f"""
import sys
import vqrf32

import time

start = time.perf_counter()
key = bytes.fromhex("{KEY}")
blocks = []
with vqrf32.open("COM3") as r:
    r.request(vqrf32.RequestMode.ALL)
    serial = r.anticollision()
    r.select(serial)
    for sector in range(40):
        first, count = (sector * 4, 4) if sector < 32 else (128 + (sector - 32) * 16, 16)
        for kind in (vqrf32.Key.A, vqrf32.Key.B, vqrf32.Key.A):
            r.card()
            r.authenticate(block=first, key=key, kind=kind)
        blocks.extend(r.read_block(b) for b in range(first, first + count))
elapsed = time.perf_counter() - start
with open(sys.argv[1], "wb") as image:
    image.write(b"".join(blocks))
print(f"{{elapsed * 1000:.1f}}")
"""


def read_per_call(build: pathlib.Path) -> tuple[float, float]:
    import vqrf32

    with vqrf32.open("USB") as r:
        r.card()
        r.authenticate(block=4, key=bytes.fromhex(KEY), kind=vqrf32.Key.A)
        read = r.read_block
        calls = 50_000
        runs = timeit.repeat(lambda: read(4), number=calls, repeat=15)
    # The best of fifteen, on both sides: what a call costs when nothing else
    # on this shared machine gets in its way.
    python_us = min(runs) / calls * 1e6
    c = subprocess.run([str(build / "bench" / "c_reads"), "call"], capture_output=True, text=True, check=True)
    return python_us, float(c.stdout) / 1000


def start_emulator(build: pathlib.Path) -> tuple[subprocess.Popen[str], str]:
    emu = subprocess.Popen(
        [str(build / "reader" / "vqrf32-emu"), "--pty", "--baud", "115200", "--cards", "s70"],
        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    assert emu.stdout is not None
    return emu, emu.stdout.readline().strip()


def run(command: list[str], env: dict[str, str], says_time: bool) -> tuple[float, float]:
    """Seconds from start to end, and the milliseconds the program printed."""
    start = time.perf_counter()
    done = subprocess.run(command, env=env, check=True, capture_output=True, text=True)
    whole = time.perf_counter() - start
    return whole, float(done.stdout) / 1000 if says_time else 0.0


def s70_over_a_line(build: pathlib.Path, folder: pathlib.Path) -> dict[str, float]:
    emu, pty = start_emulator(build)
    try:
        env = dict(os.environ, VQRF32_COM3=pty)
        script = folder / "read_s70.py"
        script.write_text(S70_SCRIPT)
        commands = {
            "c": [str(build / "bench" / "c_reads"), "s70", "COM3"],
            "python": [sys.executable, str(script), str(folder / "python.mfd")],
            "tool": [str(build / "dump" / "taplab-dump"), "read", "--port", "COM3", str(folder / "tool.mfd")],
        }
        runs: dict[str, list[tuple[float, float]]] = {name: [] for name in commands}
        for _ in range(5):
            for name, command in commands.items():
                runs[name].append(run(command, env, says_time=name != "tool"))
        return {
            "c_pass": statistics.median(r[1] for r in runs["c"]),
            "python_pass": statistics.median(r[1] for r in runs["python"]),
            "python_whole": statistics.median(r[0] for r in runs["python"]),
            "tool_whole": statistics.median(r[0] for r in runs["tool"]),
        }
    finally:
        emu.terminate()
        emu.wait()


def main() -> int:
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    build = pathlib.Path(sys.argv[1]).resolve()
    os.environ.setdefault("VQRF32_LIBRARY", str(build / "reader" / "libvqrf32.so"))
    sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "python"))
    os.environ["PYTHONPATH"] = sys.path[0]

    python_us, c_us = read_per_call(build)
    read_met = python_us <= READ_GOAL_US
    print(f"block read, one call: Python {python_us:.2f} µs, C {c_us:.2f} µs "
          f"(goal: Python at most {READ_GOAL_US} µs: {'met' if read_met else 'missed'})")

    with tempfile.TemporaryDirectory(prefix="python_bench.") as folder:
        t = s70_over_a_line(build, pathlib.Path(folder))
    ratio = t["python_pass"] / t["c_pass"]
    s70_met = ratio <= S70_GOAL_RATIO
    print(f"S70 over a pseudo-terminal at 115200 baud, open to close: C {t['c_pass'] * 1000:.0f} ms, "
          f"Python {t['python_pass'] * 1000:.0f} ms, {ratio:.3f} x (goal: at most {S70_GOAL_RATIO} x: "
          f"{'met' if s70_met else 'missed'})")
    print(f"  start to end: taplab-dump read {t['tool_whole'] * 1000:.0f} ms, the Python script "
          f"{t['python_whole'] * 1000:.0f} ms ({t['python_whole'] / t['tool_whole']:.3f} x)")
    return 0 if read_met and s70_met else 1


if __name__ == "__main__":
    sys.exit(main())
