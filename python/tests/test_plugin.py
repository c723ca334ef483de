"""The pytest plugin, through inner test runs (pytester)."""

from __future__ import annotations

import subprocess
import sys
import textwrap

import pytest

from vqtest_support import child_env

PLUGIN = ("-p", "vqrf32.pytest_plugin")
PCAPNG_MAGIC = bytes.fromhex("0A0D0D0A")


def run(pytester: pytest.Pytester, *args: str) -> pytest.RunResult:
    return pytester.runpytest(*PLUGIN, "-rsfE", *args)


def test_a_suite_on_the_emulated_reader_passes(pytester):
    pytester.makepyfile(
        """
        import pytest
        import vqrf32

        def test_card(reader, emulated_field):
            assert reader.card() == 0xD43C518A
            assert [c.kind for c in emulated_field.cards()] == ["m1"]

        def test_emulated_field_is_set_up_before_the_reader_opens(emulated_field, reader):
            assert not reader.closed
            assert reader.version() == "10 TAPLAB emulated reader"

        @pytest.mark.emulated
        def test_only_on_the_emulated_reader(reader):
            assert reader.port == "USB" and reader.baud == 115200 and reader.rs485 is None
        """
    )
    run(pytester).assert_outcomes(passed=3)


def test_the_reader_fixture_closes_its_reader(pytester):
    pytester.makepyfile(
        """
        import vqrf32
        opened = []

        def test_one(reader):
            opened.append(reader)

        def test_two():
            assert opened[0].closed
        """
    )
    run(pytester).assert_outcomes(passed=2)


def test_the_markers_are_registered(pytester):
    result = pytester.runpytest(*PLUGIN, "--markers")
    result.stdout.fnmatch_lines(["@pytest.mark.card(*families):*", "@pytest.mark.emulated:*"])
    assert result.ret == 0


CARD_MARKED = """
    import pytest
    import vqrf32
    from vqrf32 import Family, RequestMode

    @pytest.mark.card(Family.S70)
    def test_needs_s70(reader):
        pass

    @pytest.mark.card("m1")
    def test_needs_m1(reader):
        # the card is left idle: a request for idle cards finds it
        assert reader.request(RequestMode.IDLE) == 0x0004

    @pytest.mark.card(Family.S70, "fm11rf32")
    def test_needs_either(emulated_field):
        pass

    @pytest.mark.card(Family.M1)
    def test_marker_without_the_reader_fixture():
        pass
"""


def test_card_markers_skip_with_the_reason(pytester, monkeypatch):
    monkeypatch.delenv("VQRF32_EMU_CARDS", raising=False)
    pytester.makepyfile(CARD_MARKED)
    result = run(pytester, "--override-ini", "usefixtures=emulated_field")
    result.assert_outcomes(passed=2, skipped=2)
    result.stdout.fnmatch_lines(
        [
            "SKIPPED * needs a MIFARE S70; the card in the field is a MIFARE One",
            "SKIPPED * needs a MIFARE S70 or FM11RF32; the card in the field is a MIFARE One",
        ]
    )


def test_a_card_marker_finds_the_card_it_needs(pytester, monkeypatch):
    monkeypatch.setenv("VQRF32_EMU_CARDS", "s70")
    pytester.makepyfile(CARD_MARKED)
    result = run(pytester, "--override-ini", "usefixtures=emulated_field")
    result.assert_outcomes(passed=2, skipped=2)
    result.stdout.fnmatch_lines(["SKIPPED * needs a MIFARE One; the card in the field is a MIFARE S70"] * 2)


def test_a_card_marker_with_no_card_in_the_field(pytester, monkeypatch):
    monkeypatch.setenv("VQRF32_EMU_CARDS", "")
    pytester.makepyfile(CARD_MARKED)
    result = run(pytester, "--override-ini", "usefixtures=emulated_field")
    result.assert_outcomes(skipped=4)
    result.stdout.fnmatch_lines(
        ["SKIPPED * needs a MIFARE S70; no card answers in the field", "SKIPPED * needs a MIFARE One; no card answers*"]
    )


@pytest.mark.parametrize(
    "marker, words",
    [("card()", "names no card family"), ("card('floppy')", "no card family is named 'floppy'")],
)
def test_a_card_marker_that_names_no_family_fails(pytester, marker, words):
    pytester.makepyfile(
        f"""
        import pytest

        @pytest.mark.{marker}
        def test_marked(reader):
            pass
        """
    )
    result = run(pytester)
    result.assert_outcomes(errors=1)
    result.stdout.fnmatch_lines([f"*{words}*"])


def test_a_failed_tests_trace_is_kept_and_a_passing_tests_deleted(pytester, tmp_path):
    traces = tmp_path / "traces"
    pytester.makepyfile(
        test_traced="""
        import pytest

        def test_passes(reader, emulated_field):
            reader.card()

        @pytest.mark.parametrize("block", [4])
        def test_fails(reader, emulated_field, block):
            reader.card()
            assert reader.request() == 0x0002, "not an S70"

        def test_without_reader():
            assert False
        """
    )
    result = run(pytester, f"--vqrf32-trace-dir={traces}")
    result.assert_outcomes(passed=1, failed=2)
    kept = sorted(p.name for p in traces.iterdir())
    assert kept == ["test_traced.py_test_fails_4.pcapng"]
    assert (traces / kept[0]).read_bytes()[:4] == PCAPNG_MAGIC


def test_a_trace_is_kept_when_the_reader_cannot_open(pytester, tmp_path):
    traces = tmp_path / "traces"
    pytester.makepyfile(
        """
        def test_opens(reader):
            pass
        """
    )
    result = run(pytester, f"--vqrf32-trace-dir={traces}", "--vqrf32-port=tcp:127.0.0.1:1")
    result.assert_outcomes(errors=1)
    result.stdout.fnmatch_lines(["*OpenError: cannot open tcp:127.0.0.1:1: *connection refused*"])
    kept = [p.name for p in traces.iterdir()]
    assert kept == ["test_a_trace_is_kept_when_the_reader_cannot_open.py_test_opens.pcapng"]


def test_a_trace_is_kept_for_a_failure_in_any_phase_each_under_its_own_name(pytester):
    pytester.makepyfile(
        test_phases="""
        import pytest

        @pytest.fixture
        def broken_setup(reader):
            reader.card()
            raise RuntimeError("setup broke")

        @pytest.fixture
        def broken_teardown(reader):
            yield reader
            raise RuntimeError("teardown broke")

        def test_setup(broken_setup):
            pass

        def test_teardown(broken_teardown):
            broken_teardown.card()

        def test_elsewhere(monkeypatch, reader, tmp_path):
            monkeypatch.chdir(tmp_path)  # undone only after the reader is torn down
            reader.card()
            assert False

        @pytest.mark.parametrize("port", ["tcp:a", "tcp/a"])
        def test_alike(reader, port):
            assert False
        """
    )
    result = run(pytester, "--vqrf32-trace-dir=traces")  # relative to where pytest started
    result.assert_outcomes(passed=1, failed=3, errors=2)  # test_teardown passes, then errors
    kept = sorted(p.name for p in (pytester.path / "traces").iterdir())
    assert kept[2:] == [
        "test_phases.py_test_elsewhere.pcapng",
        "test_phases.py_test_setup.pcapng",
        "test_phases.py_test_teardown.pcapng",
    ]
    assert kept[0] == "test_phases.py_test_alike_tcp_a.pcapng"
    assert kept[1].startswith("test_phases.py_test_alike_tcp_a_")  # the second, not over the first
    assert all((pytester.path / "traces" / name).read_bytes()[:4] == PCAPNG_MAGIC for name in kept)


def test_an_interrupted_run_leaves_no_temporary_trace(pytester):
    pytester.makepyfile(
        """
        import pytest

        def test_interrupted(reader):
            reader.card()
            pytest.exit("stopped in the middle of a test")  # the run ends as with Ctrl-C
        """
    )
    result = run(pytester, "--vqrf32-trace-dir=traces")
    assert result.ret == pytest.ExitCode.INTERRUPTED
    assert list((pytester.path / "traces").iterdir()) == []


def test_identify_card_where_the_shc1102_request_is_not_supported(reader, emulated_field):
    from vqrf32 import emulator
    from vqrf32.pytest_plugin import identify_card

    emulator.clear()
    emulator.fail_call("vq_request_shc1102", 1, 7)  # as a PC/SC reader answers it
    assert identify_card(reader) == (None, None)


@pytest.mark.parametrize("port", ["COM3", "tcp:127.0.0.1:1"])
def test_emulated_field_refuses_a_real_port_without_opening_it(pytester, port):
    pytester.makepyfile(
        """
        def test_field_only(emulated_field):
            pass

        def test_field_and_reader(reader, emulated_field):
            pass
        """
    )
    result = run(pytester, f"--vqrf32-port={port}")
    result.assert_outcomes(errors=2)
    result.stdout.fnmatch_lines(
        [f"*emulated_field needs the emulated reader; --vqrf32-port is {port}, a real reader*"] * 2
    )
    assert "cannot open" not in result.stdout.str()


def test_usb_is_a_real_reader_when_vqrf32_usb_names_a_device(pytester, monkeypatch):
    monkeypatch.setenv("VQRF32_USB", "/dev/ttyUSB7")
    pytester.makepyfile(
        """
        import pytest

        @pytest.mark.emulated
        def test_marked():
            pass

        def test_field(emulated_field):
            pass
        """
    )
    result = run(pytester)
    result.assert_outcomes(skipped=1, errors=1)
    result.stdout.fnmatch_lines(
        [
            "emulated_field needs the emulated reader; "
            "--vqrf32-port is USB, which VQRF32_USB=/dev/ttyUSB7 makes a real reader"
        ]
    )
    result.stdout.fnmatch_lines(
        ["SKIPPED * needs the emulated reader; --vqrf32-port is USB, which VQRF32_USB=/dev/ttyUSB7 makes a real reader"]
    )


def test_the_emulated_marker_skips_on_a_real_port(pytester):
    pytester.makepyfile(
        """
        import pytest

        @pytest.mark.emulated
        def test_marked(reader):
            pass

        def test_unmarked():
            pass
        """
    )
    result = run(pytester, "--vqrf32-port", "COM3")
    result.assert_outcomes(passed=1, skipped=1)
    result.stdout.fnmatch_lines(
        ["SKIPPED [[]1[]] test_the_emulated_marker_skips_on_a_real_port.py:3: needs the emulated reader; "
         "--vqrf32-port is COM3, a real reader"]
    )


def test_rs485_and_baud_options_reach_the_reader(pytester):
    pytester.makepyfile(
        """
        def test_on_the_bus(reader):
            assert (reader.rs485, reader.baud) == (1, 57600)
            assert reader.card() == 0xD43C518A
        """
    )
    run(pytester, "--vqrf32-rs485", "1", "--vqrf32-baud", "57600").assert_outcomes(passed=1)


@pytest.mark.parametrize(
    "option, words",
    [("--vqrf32-rs485=256", "an RS-485 address is 0-255, not 256"), ("--vqrf32-baud=0", "a baud rate is above 0")],
)
def test_bad_options_are_usage_errors(pytester, option, words):
    result = pytester.runpytest(*PLUGIN, option)
    assert result.ret == pytest.ExitCode.USAGE_ERROR
    result.stderr.fnmatch_lines([f"*{words}*"])


ENTRY_POINT_SUITE = """
def test_card(reader):
    assert reader.card() == 0xD43C518A
"""


@pytest.mark.parametrize(
    "args, conftest",
    [((), False), (PLUGIN, False), ((), True), (("-p", "vqrf32"), False)],
    ids=["entry point", "entry point and -p", "entry point and pytest_plugins", "-p by the entry point's name"],
)
def test_an_installed_entry_point_and_an_explicit_load_do_not_clash(tmp_path, args, conftest):
    site = tmp_path / "site"
    dist_info = site / "vqrf32_entry_point-1.0.dist-info"
    dist_info.mkdir(parents=True)
    (dist_info / "METADATA").write_text("Metadata-Version: 2.1\nName: vqrf32-entry-point\nVersion: 1.0\n")
    (dist_info / "entry_points.txt").write_text("[pytest11]\nvqrf32 = vqrf32.pytest_plugin\n")
    suite = tmp_path / "suite"
    suite.mkdir()
    (suite / "test_suite.py").write_text(textwrap.dedent(ENTRY_POINT_SUITE))
    if conftest:
        (suite / "conftest.py").write_text('pytest_plugins = ["vqrf32.pytest_plugin"]\n')
    env = child_env()
    env["PYTHONPATH"] = f"{site}:{env['PYTHONPATH']}"
    env.pop("PYTEST_DISABLE_PLUGIN_AUTOLOAD", None)
    env.pop("PYTEST_ADDOPTS", None)
    done = subprocess.run(
        [sys.executable, "-m", "pytest", "-q", "-p", "no:cacheprovider", *args, str(suite)],
        env=env,
        cwd=tmp_path,
        capture_output=True,
        text=True,
        timeout=120,
    )
    assert done.returncode == 0, done.stdout + done.stderr
    assert "1 passed" in done.stdout
