"""Traces to pcapng files, and watching the exchanges."""

from __future__ import annotations

import os

import pytest

import vqrf32
from vqtest_support import KEY

PCAPNG_MAGIC = bytes.fromhex("0A0D0D0A")  # a section header block
MARK = bytes.fromhex("C0FFEE00" * 4)


def traced_session(reader: vqrf32.Reader) -> None:
    reader.card()
    reader.authenticate(block=4, key=KEY)
    reader.write_block(4, MARK)


@pytest.mark.parametrize("keep_keys", [False, True], ids=["keys masked", "keys kept"])
@pytest.mark.parametrize("start", ["vqrf32.trace", "Reader.trace"])
def test_a_trace_file_holds_the_exchanges_and_masks_keys_unless_asked(
    reader, emulated_field, tmp_path, keep_keys, start
):
    path = tmp_path / "session.pcapng"
    begin = vqrf32.trace if start == "vqrf32.trace" else reader.trace
    with begin(path, keep_keys=keep_keys) as running:
        assert running.running
        traced_session(reader)
    assert not running.running
    content = path.read_bytes()
    assert content[:4] == PCAPNG_MAGIC
    assert MARK in content  # the block written is there
    assert (KEY in content) is keep_keys


def test_flush_puts_every_exchange_so_far_in_the_file(reader, emulated_field, tmp_path):
    path = tmp_path / "live.pcapng"
    with vqrf32.trace(path) as running:
        traced_session(reader)
        running.flush()
        assert MARK in path.read_bytes()


@pytest.mark.parametrize("where", ["missing folder", "symbolic link"])
def test_a_trace_that_cannot_start(tmp_path, where):
    path = tmp_path / "no" / "such.pcapng"
    if where == "symbolic link":
        path = tmp_path / "link.pcapng"
        os.symlink(tmp_path / "target.pcapng", path)
    with pytest.raises(vqrf32.TraceError) as caught:
        vqrf32.trace(path)
    error = caught.value
    assert isinstance(error, OSError) and isinstance(error, vqrf32.ReaderError)
    assert error.status == 5 and error.operation == "vq_trace_start" and error.path == str(path)
    assert "cannot trace to" in str(error)


def test_a_trace_whose_reader_left_is_incomplete(reader, emulated_field, tmp_path):
    fifo = tmp_path / "pipe"
    os.mkfifo(fifo)
    reading_end = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
    running = vqrf32.trace(fifo)
    os.close(reading_end)
    reader.card()
    running.flush()
    with pytest.raises(vqrf32.TraceError, match="is incomplete") as caught:
        running.stop()
    assert caught.value.operation == "vq_trace_stop"
    running.stop()  # stopped: nothing more to say


def test_an_incomplete_trace_does_not_hide_the_blocks_own_exception(reader, emulated_field, tmp_path):
    fifo = tmp_path / "pipe"
    os.mkfifo(fifo)
    reading_end = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
    with pytest.raises(KeyError):
        with vqrf32.trace(fifo) as running:
            os.close(reading_end)
            reader.card()
            running.flush()
            raise KeyError("the test's own")


def test_a_new_trace_ends_the_one_running(reader, emulated_field, tmp_path):
    first = vqrf32.trace(tmp_path / "first.pcapng")
    second = vqrf32.trace(tmp_path / "second.pcapng")
    assert not first.running and second.running
    first.stop()  # ended already: it must not end the second
    reader.card()
    assert second.running
    second.stop()
    assert (tmp_path / "second.pcapng").stat().st_size > (tmp_path / "first.pcapng").stat().st_size


def test_a_trace_that_cannot_start_ends_the_one_running_all_the_same(tmp_path):
    first = vqrf32.trace(tmp_path / "first.pcapng")
    with pytest.raises(vqrf32.TraceError):
        vqrf32.trace(tmp_path / "no" / "such.pcapng")
    assert not first.running  # the library stopped it
    with pytest.raises(ValueError, match="the trace does not run"):
        first.limit(2, 4096)
    first.stop()


def test_a_bounded_trace_rotates_and_counts_what_it_dropped(reader, emulated_field, tmp_path):
    path = tmp_path / "bounded.pcapng"
    with vqrf32.trace(path) as running:
        running.limit(2, 4096)
        for _ in range(300):
            reader.card()
        assert running.dropped > 0
    assert sorted(p.name for p in tmp_path.iterdir()) == ["bounded.pcapng", "bounded.pcapng.1"]
    assert all(p.read_bytes()[:4] == PCAPNG_MAGIC for p in tmp_path.iterdir())


@pytest.mark.parametrize(
    "files, size, words",
    [(1001, 4096, "files must be 0-1000"), (2, 4095, "bytes_per_file must be 4096 or more")],
)
def test_bounds_out_of_range(tmp_path, files, size, words):
    with vqrf32.trace(tmp_path / "t.pcapng") as running:
        with pytest.raises(ValueError, match=words):
            running.limit(files, size)


def test_a_watcher_sees_each_exchange_with_keys_masked(card_reader):
    seen = []
    with vqrf32.watch(seen.append):
        card_reader.authenticate(block=4, key=KEY)
        card_reader.read_block(4)
    assert [e.name for e in seen] == ["AuthKey", "Read"]
    auth, read = seen
    assert auth.request == "keymode=0 block=4 key=000000000000"
    assert read.request == "block=4" and read.answer == "data=" + "00" * 16
    assert read.status == 0 and read.handle == card_reader.handle and read.port == 100
    assert read.duration_us >= 0 and read.started.year >= 2024
    card_reader.read_block(4)
    assert len(seen) == 2  # nothing after the block


def test_watchers_run_side_by_side(reader, emulated_field):
    outer, inner = [], []
    with vqrf32.watch(outer.append):
        reader.card()
        with vqrf32.watch(inner.append):
            reader.card()
        reader.card()
    assert (len(outer), len(inner)) == (3, 1)
    assert inner[0].answer == "serial=0xD43C518A"


def test_a_watcher_that_raises_is_told_when_its_block_ends(reader, emulated_field):
    calls = []

    def broken(exchange):
        calls.append(exchange)
        raise RuntimeError("watcher broke")

    with pytest.raises(RuntimeError, match="watcher broke"):
        with vqrf32.watch(broken):
            reader.card()
            reader.card()  # the exchanges go on meanwhile
    assert len(calls) == 2


def test_watch_needs_a_callable():
    with pytest.raises(TypeError, match="callback must be callable"):
        vqrf32.watch(None)  # type: ignore[arg-type]

