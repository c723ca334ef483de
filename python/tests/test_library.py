"""Loading libvqrf32, the prototypes against the headers, and the map of C functions."""

from __future__ import annotations

import builtins
import ctypes
import re
import subprocess
import sys
import types
from pathlib import Path

import pytest

import vqrf32
from vqrf32 import _library, emulator
from vqtest_support import ROOT, child_env

INCLUDE = ROOT / "reader" / "include"
needs_checkout = pytest.mark.skipif(
    not (INCLUDE / "vqrf32.h").is_file(), reason="the headers are in the source checkout only"
)

# C type -> the ctypes type its prototype must have (a tuple: any of them).
C_TYPES = {
    "int16_t": ctypes.c_int16,
    "int32_t": ctypes.c_int32,
    "uint8_t": ctypes.c_uint8,
    "uint16_t": ctypes.c_uint16,
    "uint32_t": ctypes.c_uint32,
    "uint64_t": ctypes.c_uint64,
    "char*": ctypes.c_char_p,
    "uint8_t*": (ctypes.c_char_p, ctypes.POINTER(ctypes.c_uint8)),  # a buffer, or one byte out
    "uint16_t*": ctypes.POINTER(ctypes.c_uint16),
    "uint32_t*": ctypes.POINTER(ctypes.c_uint32),
    "int32_t*": ctypes.POINTER(ctypes.c_int32),
    "uint64_t*": ctypes.POINTER(ctypes.c_uint64),
    "void*": ctypes.c_void_p,
    "vq_watcher": _library.VQ_WATCHER,
}


def c_type(text: str) -> str:
    return re.sub(r"\s+", "", text.replace("const ", ""))


def parse_header(path: Path) -> dict:
    """name -> (return type, [argument types]) of every VQRF32_API function."""
    source = re.sub(r"/\*.*?\*/", "", path.read_text(), flags=re.S)
    functions = {}
    for ret, name, args in re.findall(r"VQRF32_API\s+([\w\s\*]+?)\s*\b(\w+)\s*\(([^)]*)\)\s*;", source):
        arg_types = []
        for arg in (a.strip() for a in args.split(",")):
            if arg in ("void", ""):
                continue
            match = re.fullmatch(r"(.*?[\s\*])(\w+)", arg)
            assert match, f"{name}: cannot read the argument {arg!r}"
            arg_types.append(c_type(match.group(1)))
        functions[name] = (c_type(ret), arg_types)
    return functions


@pytest.fixture(scope="module")
def header_functions() -> dict:
    functions = {}
    for header in ("vqrf32.h", "vqrf32_emu.h"):
        functions.update(parse_header(INCLUDE / header))
    assert len(functions) > 80  # the parse found the headers' functions, not a handful
    return functions


@needs_checkout
def test_every_header_function_has_its_prototype(header_functions):
    assert set(_library.PROTOTYPES) == set(header_functions)
    lib = _library.load()
    for name, (ret, args) in header_functions.items():
        fn = getattr(lib, name)
        expected_ret = ctypes.c_char_p if ret == "char*" else C_TYPES[ret]
        assert fn.restype is expected_ret, name
        assert len(fn.argtypes) == len(args), name
        for position, (got, arg) in enumerate(zip(fn.argtypes, args)):
            allowed = C_TYPES[arg] if isinstance(C_TYPES[arg], tuple) else (C_TYPES[arg],)
            assert got in allowed, f"{name}: argument {position + 1} is {arg}, bound as {got.__name__}"


@needs_checkout
def test_the_constants_are_the_headers():
    # A buffer sized from a stale copy would let the library write past it.
    defined = {}
    for header in ("vqrf32.h", "vqrf32_emu.h"):
        for name, value in re.findall(r"^#define (VQ\w+) \(?(-?\d+)\)?", (INCLUDE / header).read_text(), re.M):
            defined[name] = int(value)
    copied = {name: value for name, value in vars(_library).items() if re.fullmatch(r"VQ[A-Z0-9_]+", name)}
    copied = {name: value for name, value in copied.items() if isinstance(value, int)}
    assert copied and all(defined.get(name) == value for name, value in copied.items()), {
        name: (value, defined.get(name)) for name, value in copied.items() if defined.get(name) != value
    }


def test_the_library_has_every_function():
    assert _library.load().missing == []


def test_fast_twins_return_what_their_prototypes_do():
    lib = _library.load()
    for name, twin in lib.fast.items():
        assert twin.restype is getattr(lib, name).restype


def resolve(dotted: str):
    owner, *rest = dotted.split(".")
    target = getattr(vqrf32, owner, None) or getattr(builtins, owner)
    for attribute in rest:
        target = getattr(target, attribute)
    return target


@needs_checkout
def test_c_functions_names_a_python_name_for_every_operation(header_functions):
    operations = {n for n in header_functions if not n.startswith("vqemu_")}
    assert set(vqrf32.C_FUNCTIONS) == operations
    for c_name, python_name in vqrf32.C_FUNCTIONS.items():
        assert resolve(python_name) is not None, c_name


@needs_checkout
def test_emulator_c_functions_cover_the_emulator_header(header_functions):
    controls = {n for n in header_functions if n.startswith("vqemu_")}
    assert set(emulator.C_FUNCTIONS) == controls
    for c_name, python_name in emulator.C_FUNCTIONS.items():
        owner, *rest = python_name.split(".")
        target = getattr(emulator, owner)
        for attribute in rest:
            target = getattr(target, attribute)
        assert target is not None, c_name


@needs_checkout
def test_version_is_the_projects():
    cmake = (ROOT / "CMakeLists.txt").read_text()
    version = re.search(r"project\(\s*\w+\s+VERSION\s+([\d.]+)", cmake).group(1)
    assert vqrf32.__version__ == ".".join(version.split(".")[:3])


def test_an_explicit_library_that_does_not_load_names_itself(monkeypatch, tmp_path):
    missing = tmp_path / "libvqrf32.so"
    monkeypatch.setenv("VQRF32_LIBRARY", str(missing))
    monkeypatch.setattr(_library, "_loaded", None)
    with pytest.raises(vqrf32.LibraryNotFound) as caught:
        _library.load()
    assert isinstance(caught.value, OSError)
    assert str(missing) in str(caught.value)
    assert "VQRF32_LIBRARY" in str(caught.value)


@pytest.mark.parametrize(
    "recorded",
    ["/opt/taplab/lib/libvqrf32.so.7", "../../../../lib/libvqrf32.so.7"],
    ids=["absolute", "relative to the package"],
)
def test_candidates_in_order(monkeypatch, recorded):
    monkeypatch.delenv("VQRF32_LIBRARY", raising=False)
    installed = types.ModuleType("vqrf32._install_paths")
    installed.__file__ = "/opt/taplab/lib/python3.11/dist-packages/vqrf32/_install_paths.py"
    installed.LIBRARY = recorded
    monkeypatch.setitem(sys.modules, "vqrf32._install_paths", installed)
    monkeypatch.setattr(vqrf32, "_install_paths", installed, raising=False)
    import ctypes.util

    monkeypatch.setattr(ctypes.util, "find_library", lambda name: f"lib{name}.so.7")
    found = [where for _, where in _library.candidates()]
    assert found[0] == "/opt/taplab/lib/libvqrf32.so.7"
    assert found[-2:] == ["libvqrf32.so.7", f"libvqrf32.so.{vqrf32.__version__.split('.')[0]}"]
    checkout = _library._source_checkout_library()
    if checkout is not None:
        assert found[1] == checkout


def test_the_environment_overrides_every_other_place(monkeypatch):
    monkeypatch.setenv("VQRF32_LIBRARY", "/x/libvqrf32.so")
    assert [where for _, where in _library.candidates()] == ["/x/libvqrf32.so"]


def test_import_needs_no_library():
    script = (
        "import vqrf32, vqrf32.pytest_plugin, vqrf32.emulator\n"
        "try:\n"
        "    vqrf32.open()\n"
        "except vqrf32.LibraryNotFound as e:\n"
        "    print('not found:', e)\n"
    )
    done = subprocess.run(
        [sys.executable, "-c", script],
        env=child_env(VQRF32_LIBRARY="/nonexistent/libvqrf32.so"),
        capture_output=True,
        text=True,
        timeout=60,
    )
    assert done.returncode == 0, done.stderr
    assert "not found: libvqrf32 could not be loaded" in done.stdout
    assert "/nonexistent/libvqrf32.so" in done.stdout


def test_status_text_comes_from_the_library():
    lib = _library.load()
    assert vqrf32.status_text(1) == lib.vq_status_text(1).decode() == "no card in the field"
    assert vqrf32.status_text(11) == ""


def public_members():
    import inspect

    from vqrf32 import pytest_plugin

    for module in (vqrf32, emulator):
        for name in module.__all__:
            value = getattr(module, name)
            if callable(value) or inspect.ismodule(value):
                yield f"{module.__name__}.{name}", value
            if inspect.isclass(value):
                for member, attribute in vars(value).items():
                    if not member.startswith("_") and (callable(attribute) or isinstance(attribute, property)):
                        yield f"{module.__name__}.{name}.{member}", getattr(value, member)
    yield "vqrf32.pytest_plugin", pytest_plugin
    yield "vqrf32.pytest_plugin.identify_card", pytest_plugin.identify_card


def test_every_public_name_has_a_docstring():
    import inspect

    missing = [name for name, value in public_members() if not inspect.getdoc(value)]
    assert missing == []


def test_help_tells_what_a_user_needs():
    doc = vqrf32.Reader.read_block.__doc__
    for words in ("block: 0-255", "Returns:", "16 bytes", "Raises:", "NotSelected", "ValueError"):
        assert words in doc
