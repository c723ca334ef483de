"""pytest plugin: a reader for each test, card-family markers, traces of failures.

Installed with the package it loads by itself (entry point ``pytest11``);
from a source tree, load it with ``-p vqrf32.pytest_plugin``.

Options:
    --vqrf32-port PORT       the reader: USB (default, the emulated reader
                             unless VQRF32_USB names a device), COM3, a device
    --vqrf32-baud RATE       its rate (115200)
    --vqrf32-rs485 ADDRESS   open it in RS-485 mode at this address
    --vqrf32-trace-dir DIR   trace each test's exchanges; keep the trace of a
                             failed test as DIR/<test>.pcapng

Fixtures:
    reader          an open :class:`vqrf32.Reader`, closed after the test
    emulated_field  the emulated reader, reset before and after the test
                    (the module :mod:`vqrf32.emulator`); fails on a real port

Markers:
    @pytest.mark.card(vqrf32.Family.S70, ...)  skips unless the card in the
        field is of one of these families (names work too: "s70"); the card
        is then left idle by a field reset, as if just laid on the reader
    @pytest.mark.emulated                       skips on a real port
"""

from __future__ import annotations

import argparse
import hashlib
import os
import re
import tempfile
from typing import Any, Dict, Generator, Iterable, List, Optional, Set, Tuple

import pytest

import vqrf32
from vqrf32 import emulator
from vqrf32.cards import Family, RequestMode, family_of
from vqrf32.errors import NoCard, NotSupported

__all__ = ["identify_card"]

_reports = pytest.StashKey[Dict[str, pytest.TestReport]]()


def _address(text: str) -> int:
    try:
        value = int(text, 0)
    except ValueError:
        raise argparse.ArgumentTypeError(f"not an address: {text!r}") from None
    if not 0 <= value <= 255:
        raise argparse.ArgumentTypeError(f"an RS-485 address is 0-255, not {value}")
    return value


def _rate(text: str) -> int:
    try:
        value = int(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"not a baud rate: {text!r}") from None
    if value <= 0:
        raise argparse.ArgumentTypeError(f"a baud rate is above 0, not {value}")
    return value


def pytest_addoption(parser: pytest.Parser) -> None:
    group = parser.getgroup("vqrf32", "contactless card reader (vqrf32)")
    group.addoption(
        "--vqrf32-port",
        default="USB",
        metavar="PORT",
        help="the reader the tests use: USB (default: the emulated reader unless VQRF32_USB names a device), "
        "COM1-COM20, or a device (/dev/ttyUSB0, tcp:HOST:PORT, rfc2217:HOST:PORT, pcsc:NAME)",
    )
    group.addoption("--vqrf32-baud", default=115200, type=_rate, metavar="RATE", help="its baud rate (115200)")
    group.addoption(
        "--vqrf32-rs485",
        default=None,
        type=_address,
        metavar="ADDRESS",
        help="open the reader in RS-485 mode at this address, 0-255 (default: plain mode)",
    )
    group.addoption(
        "--vqrf32-trace-dir",
        default=None,
        metavar="DIR",
        help="trace each test's exchanges and keep the trace of a failed test as DIR/<test id>.pcapng",
    )


def pytest_configure(config: pytest.Config) -> None:
    trace_dir = config.getoption("vqrf32_trace_dir")
    if trace_dir:
        config.stash[_traces] = _TraceDir(os.path.join(str(config.invocation_params.dir), trace_dir))
    config.addinivalue_line(
        "markers",
        "card(*families): run only when the card in the reader's field is of one of these families "
        "(vqrf32.Family members or names such as 's70'); skip otherwise",
    )
    config.addinivalue_line("markers", "emulated: run only on the emulated reader; skip on a real port")


@pytest.hookimpl(tryfirst=True)
def pytest_plugin_registered(plugin: Any, manager: Any) -> None:
    # Installed, the plugin registers as "vqrf32" through its entry point;
    # named with -p (or in pytest_plugins) it registers as
    # "vqrf32.pytest_plugin". Whichever comes first blocks the other name, so
    # that the same module is never registered twice (which pytest refuses).
    import sys

    if plugin is not sys.modules.get(__name__):
        return
    name = manager.get_name(plugin)
    for other in ("vqrf32", __name__):
        if other != name and manager.get_plugin(other) is None and not manager.is_blocked(other):
            manager.set_blocked(other)


def _settings(config: pytest.Config) -> Tuple[str, int, Optional[int]]:
    return (
        config.getoption("vqrf32_port"),
        config.getoption("vqrf32_baud"),
        config.getoption("vqrf32_rs485"),
    )


def _real_port_text(port: str) -> str:
    if port.upper() == "USB" and os.environ.get("VQRF32_USB"):
        return f"--vqrf32-port is {port}, which VQRF32_USB={os.environ['VQRF32_USB']} makes a real reader"
    return f"--vqrf32-port is {port}, a real reader"


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item: pytest.Item, call: pytest.CallInfo[None]) -> Generator[None, Any, None]:
    outcome = yield
    report = outcome.get_result()
    reports = item.stash.setdefault(_reports, {})
    reports[report.when] = report
    if report.when == "teardown":
        # Every fixture is torn down now, so a failure in any phase keeps the
        # trace: one in the teardown of a fixture built on the reader too.
        temporary = item.stash.get(_item_trace, None)
        traces = item.config.stash.get(_traces, None)
        if temporary is not None and traces is not None:
            del item.stash[_item_trace]
            traces.settle(item, temporary, keep=any(r.failed for r in reports.values()))


@pytest.hookimpl(trylast=True)
def pytest_sessionfinish(session: pytest.Session) -> None:
    # After the runner tore down what an interrupted run left set up.
    traces = session.config.stash.get(_traces, None)
    if traces is not None:
        traces.discard_pending()


def pytest_collection_modifyitems(config: pytest.Config, items: List[pytest.Item]) -> None:
    port = config.getoption("vqrf32_port")
    if emulator.is_emulated(port):
        return
    skip = pytest.mark.skip(reason=f"needs the emulated reader; {_real_port_text(port)}")
    for item in items:
        if item.get_closest_marker("emulated") is not None:
            item.add_marker(skip)


@pytest.fixture
def emulated_field(request: pytest.FixtureRequest) -> Generator[Any, None, None]:
    """The emulated reader (the module :mod:`vqrf32.emulator`), reset before and after the test.

    A reset closes every handle, so the ``reader`` fixture opens after it.
    On a real port the test fails: it would otherwise run against hardware
    it cannot set up.
    """
    port = request.config.getoption("vqrf32_port")
    if not emulator.is_emulated(port):
        pytest.fail(f"emulated_field needs the emulated reader; {_real_port_text(port)}", pytrace=False)
    emulator.reset()
    yield emulator
    emulator.reset()


def _trace_name(nodeid: str) -> str:
    name = re.sub(r"[^A-Za-z0-9_.\-]+", "_", nodeid).strip("_.") or "test"
    if len(name) > 180:
        digest = hashlib.sha1(nodeid.encode("utf-8")).hexdigest()[:12]
        name = f"{name[:160]}_{digest}"
    return name + ".pcapng"


class _TraceDir:
    """The folder of ``--vqrf32-trace-dir`` and the traces of the tests still running.

    Each test's trace goes to a hidden temporary file; once the test's
    teardown is reported it becomes ``<test id>.pcapng`` if any phase
    failed, and is deleted otherwise.
    """

    def __init__(self, path: str) -> None:
        self.path = path  # absolute: a test may change the working folder
        self.pending: Set[str] = set()
        self.names: Set[str] = set()  # kept this session: two tests never share a file

    def start(self) -> vqrf32.Trace:
        os.makedirs(self.path, exist_ok=True)
        fd, temporary = tempfile.mkstemp(dir=self.path, prefix=".vqrf32-", suffix=".pcapng.tmp")
        os.close(fd)
        self.pending.add(temporary)
        try:
            return vqrf32.trace(temporary)
        except BaseException:
            self._unlink(temporary)
            raise

    def stop(self, running: vqrf32.Trace, item: pytest.Item) -> None:
        try:
            running.stop()
        except vqrf32.TraceError as error:
            item.warn(pytest.PytestWarning(f"vqrf32: {error}"))
        item.stash[_item_trace] = running.path

    def settle(self, item: pytest.Item, temporary: str, keep: bool) -> None:
        if not keep:
            self._unlink(temporary)
            return
        name = _trace_name(item.nodeid)
        if name in self.names:  # another test id that reads the same once made a file name
            digest = hashlib.sha1(item.nodeid.encode("utf-8")).hexdigest()[:12]
            name = f"{name[: -len('.pcapng')]}_{digest}.pcapng"
        self.names.add(name)
        try:
            os.replace(temporary, os.path.join(self.path, name))
        except OSError as error:  # from a hook, an exception would end the whole run
            item.warn(pytest.PytestWarning(f"vqrf32: the trace of the failed test cannot be kept: {error}"))
            self._unlink(temporary)
        else:
            self.pending.discard(temporary)

    def discard_pending(self) -> None:
        for temporary in list(self.pending):
            self._unlink(temporary)

    def _unlink(self, temporary: str) -> None:
        self.pending.discard(temporary)
        try:
            os.unlink(temporary)
        except OSError:
            pass


_traces = pytest.StashKey[_TraceDir]()
_item_trace = pytest.StashKey[str]()  # the test's stopped trace, until its teardown is reported


@pytest.fixture
def reader(request: pytest.FixtureRequest) -> Generator[vqrf32.Reader, None, None]:
    """An open reader on ``--vqrf32-port`` (USB: the emulated one), closed after the test.

    With ``--vqrf32-trace-dir DIR`` the test's exchanges are traced; the trace
    of a test that failed (or errored in setup or teardown) is kept as
    ``DIR/<test id>.pcapng``, a passing test's deleted.
    """
    if "emulated_field" in request.fixturenames:
        request.getfixturevalue("emulated_field")  # its reset closes every handle: first
    port, baud, rs485 = _settings(request.config)
    traces = request.config.stash.get(_traces, None)
    running = traces.start() if traces is not None else None
    try:
        with vqrf32.open(port, baud, rs485) as opened:
            yield opened
    finally:
        if running is not None:
            traces.stop(running, request.node)  # type: ignore[union-attr]


def identify_card(reader: vqrf32.Reader) -> Tuple[Optional[Family], Optional[int]]:
    """Finds the card in the field: its family and tag type, (None, None) when none answers.

    A request for all cards (then an SHC1102 request, which that family
    alone needs), and for tag type 0x0004 anticollision and selection, whose
    size tells a MIFARE One from an FM11RF32. The field is reset afterwards,
    so the card is as fresh as one just laid on the reader: idle, not
    selected, not authenticated (a halted card wakes up too).

    Returns:
        (family, tag type); the family is None for a tag type no family has.
    """
    try:
        tag = reader.request(RequestMode.ALL)
    except NoCard:
        try:
            tag = reader.request_shc1102(RequestMode.ALL)
        except (NoCard, NotSupported):  # a PC/SC reader has no SHC1102 request
            return None, None
    size = None
    if tag == 0x0004:
        size = reader.select(reader.anticollision())
    family = family_of(tag, size)
    try:
        reader.reset_field(10)
    except NotSupported:
        reader.halt()
    return family, tag


def _article(title: str) -> str:
    return "an" if title[:1] in "FS" else "a"


def _wanted(families: Iterable[Family]) -> str:
    titles = [f.title for f in families]
    text = titles[0] if len(titles) == 1 else ", ".join(titles[:-1]) + " or " + titles[-1]
    return f"{_article(titles[0])} {text}"


@pytest.fixture(autouse=True)
def _vqrf32_card_marker(request: pytest.FixtureRequest) -> None:
    marker = request.node.get_closest_marker("card")
    if marker is None:
        return
    try:
        families = list(dict.fromkeys(Family.parse(a) for a in marker.args))
    except (TypeError, ValueError) as error:
        pytest.fail(f"@pytest.mark.card: {error}", pytrace=False)
    if not families:
        pytest.fail("@pytest.mark.card names no card family: @pytest.mark.card(vqrf32.Family.S70)", pytrace=False)
    found, tag = identify_card(request.getfixturevalue("reader"))
    if found in families:
        return
    if tag is None:
        pytest.skip(f"needs {_wanted(families)}; no card answers in the field")
    if found is None:
        pytest.skip(
            f"needs {_wanted(families)}; the card in the field answers tag type 0x{tag:04X}, of no known family"
        )
    pytest.skip(f"needs {_wanted(families)}; the card in the field is {_article(found.title)} {found.title}")
