"""Statuses to exceptions, and the failures of opening a reader."""

from __future__ import annotations

import pickle

import pytest

import vqrf32
from vqrf32 import _library

STATUSES = [
    (1, vqrf32.NoCard),
    (2, vqrf32.AuthenticationFailed),
    (3, vqrf32.AccessDenied),
    (4, vqrf32.NotAValue),
    (5, vqrf32.InvalidArgument),
    (6, vqrf32.NotSelected),
    (7, vqrf32.NotSupported),
    (8, vqrf32.LinkFailure),
    (9, vqrf32.HandleClosed),
    (10, vqrf32.ValueOverflow),
]


@pytest.mark.parametrize("status, cls", STATUSES, ids=[c.__name__ for _, c in STATUSES])
def test_each_status_has_its_exception_and_the_librarys_meaning(status, cls):
    assert vqrf32.error_class(status) is cls
    error = vqrf32.error_for(status, "vq_read")
    assert type(error) is cls and isinstance(error, vqrf32.ReaderError)
    assert error.status == status and error.operation == "vq_read"
    meaning = _library.load().vq_status_text(status).decode()
    assert meaning and error.meaning == meaning
    assert str(error) == f"vq_read: {meaning} (status {status})"


@pytest.mark.parametrize("status", [-1, -2, -3, -4, -115])
def test_open_results_map_to_open_error(status):
    assert vqrf32.error_class(status) is vqrf32.OpenError
    assert vqrf32.error_for(status).meaning == _library.load().vq_status_text(status).decode()


def test_a_status_the_library_does_not_define_is_a_plain_reader_error():
    error = vqrf32.error_for(11, "vq_read")
    assert type(error) is vqrf32.ReaderError and error.meaning == ""
    assert "status 11" in str(error)


@pytest.mark.parametrize(
    "error",
    [
        vqrf32.NoCard(1, "vq_card"),
        vqrf32.OpenError(-2, "vq_open", reason="tcp:127.0.0.1:1: connection refused", port="tcp:127.0.0.1:1"),
        vqrf32.TraceError(5, "vq_trace_stop", path="/tmp/x.pcapng"),
    ],
    ids=["NoCard", "OpenError", "TraceError"],
)
def test_exceptions_survive_pickling(error):
    copy = pickle.loads(pickle.dumps(error))
    assert type(copy) is type(error)
    assert (copy.status, copy.operation, copy.meaning, str(copy)) == (
        error.status,
        error.operation,
        error.meaning,
        str(error),
    )


@pytest.mark.parametrize(
    "port, status, message",
    [
        ("tcp:127.0.0.1:1", -2, "cannot open tcp:127.0.0.1:1: connection refused"),
        ("COM21", -1, "cannot open COM21: no such port"),
        ("com3", -2, "cannot open com3: /nonexistent/ttyS2: no such device"),  # VQRF32_COM3 names the device
        ("ftp:example", -2, "cannot open ftp:example: no transport has the prefix ftp:"),
        ("/nonexistent/ttyUSB9", -2, "cannot open /nonexistent/ttyUSB9: no such device"),
    ],
)
def test_open_failures_say_why(monkeypatch, port, status, message):
    monkeypatch.setenv("VQRF32_COM3", "/nonexistent/ttyS2")
    with pytest.raises(vqrf32.OpenError) as caught:
        vqrf32.open(port)
    error = caught.value
    assert error.status == status and error.port == port and error.operation == "vq_open"
    assert str(error).startswith(message)
    assert error.reason and error.reason in str(error)
    assert error.meaning == vqrf32.status_text(status)


@pytest.mark.parametrize(
    "kwargs, exception, words",
    [
        ({"port": ""}, ValueError, "port must not be empty"),
        ({"port": 3}, TypeError, "port must be str"),
        ({"baud": 0}, ValueError, "baud must be 1-"),
        ({"baud": "115200"}, TypeError, "baud must be an int"),
        ({"rs485": 256}, ValueError, "rs485 must be 0-255"),
        ({"rs485": -1}, ValueError, "rs485 must be 0-255"),
    ],
)
def test_open_refuses_bad_arguments_itself(kwargs, exception, words):
    with pytest.raises(exception, match=words):
        vqrf32.open(**kwargs)


def test_a_busy_emulated_reader_too_many_handles(emulated_field):
    readers = []
    try:
        with pytest.raises(vqrf32.OpenError) as caught:
            for _ in range(65):
                readers.append(vqrf32.open("USB"))
        assert caught.value.status == -4
        assert len(readers) == 64
        assert "64 readers are open already" in caught.value.reason
    finally:
        for r in readers:
            r.close()
