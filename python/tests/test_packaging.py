"""The package installed into a virtual environment, as a user installs it."""

from __future__ import annotations

import os
import shutil
import subprocess
import sys
import textwrap
from pathlib import Path

import pytest

import vqrf32
from vqtest_support import child_env

SOURCE = Path(vqrf32.__file__).resolve().parent.parent  # python/


def run(*args: str, **kwargs) -> subprocess.CompletedProcess:
    return subprocess.run(args, capture_output=True, text=True, timeout=300, **kwargs)


@pytest.fixture(scope="module")
def venv(tmp_path_factory) -> Path:
    """A virtual environment with the system's packages and vqrf32 installed from this tree, offline."""
    if not (SOURCE / "pyproject.toml").is_file():
        pytest.skip("the package is installed, not in its source tree")
    pip = run(sys.executable, "-m", "pip", "--version", env={**os.environ, "LD_PRELOAD": ""})
    assert pip.returncode == 0, f"{sys.executable} has no pip (scripts/bootstrap installs python3-pip): {pip.stderr}"
    root = tmp_path_factory.mktemp("install")
    source = root / "source"
    shutil.copytree(
        SOURCE,
        source,
        ignore=shutil.ignore_patterns("tests", "build", "*.egg-info", "__pycache__", "_install_paths.py"),
    )
    env_dir = root / "venv"
    made = run(sys.executable, "-m", "venv", "--system-site-packages", "--without-pip", str(env_dir))
    assert made.returncode == 0, made.stderr
    python = env_dir / "bin" / "python"
    pip_env = dict(os.environ)
    pip_env.pop("LD_PRELOAD", None)  # pip is not ours to check with the sanitizers
    pip_env["PIP_DISABLE_PIP_VERSION_CHECK"] = "1"
    installed = run(
        sys.executable, "-m", "pip", "--python", str(python), "install", "--no-build-isolation", "--no-index",
        "--no-deps", str(source), env=pip_env,
    )
    assert installed.returncode == 0, installed.stdout + installed.stderr
    return env_dir


def in_venv(venv: Path, *args: str, cwd: Path, **env: str) -> subprocess.CompletedProcess:
    environment = child_env(**env)
    environment.pop("PYTHONPATH")  # the installed package, not this tree's
    environment.pop("PYTEST_ADDOPTS", None)
    return run(str(venv / "bin" / "python"), *args, cwd=cwd, env=environment)


def test_the_installed_package_has_its_metadata_and_type_marker(venv, tmp_path):
    done = in_venv(
        venv,
        "-c",
        "import importlib.metadata as m, pathlib, vqrf32\n"
        "print(vqrf32.__file__)\n"
        "print(m.version('vqrf32'))\n"
        "print([e.value for e in m.entry_points(group='pytest11') if e.name == 'vqrf32'])\n"
        "print((pathlib.Path(vqrf32.__file__).parent / 'py.typed').is_file())\n",
        cwd=tmp_path,
    )
    assert done.returncode == 0, done.stderr
    location, version, entry_points, typed = done.stdout.split("\n")[:4]
    assert location.startswith(str(venv))
    assert version == vqrf32.__version__
    assert entry_points == "['vqrf32.pytest_plugin']"
    assert typed == "True"


@pytest.mark.parametrize("args", [(), ("-p", "vqrf32.pytest_plugin")], ids=["entry point", "entry point and -p"])
def test_the_plugin_loads_by_itself_once_installed(venv, tmp_path, args):
    (tmp_path / "test_installed.py").write_text(
        textwrap.dedent(
            """
            def test_card(reader, emulated_field):
                assert reader.card() == 0xD43C518A
            """
        )
    )
    done = in_venv(venv, "-m", "pytest", "-q", "-p", "no:cacheprovider", *args, cwd=tmp_path)
    assert done.returncode == 0, done.stdout + done.stderr
    assert "1 passed" in done.stdout
    helped = in_venv(venv, "-m", "pytest", "-p", "no:cacheprovider", *args, "--help", cwd=tmp_path)
    assert "--vqrf32-port" in helped.stdout


def test_the_install_paths_module_names_the_library(venv, tmp_path):
    site = Path(
        in_venv(venv, "-c", "import vqrf32, os; print(os.path.dirname(vqrf32.__file__))", cwd=tmp_path).stdout.strip()
    )
    paths = site / "_install_paths.py"
    # Relative to the package's folder, as the CMake install writes it.
    paths.write_text(f"LIBRARY = {os.path.relpath(vqrf32.library_path(), site)!r}\n")
    try:
        done = in_venv(
            venv,
            "-c",
            "import os, vqrf32\n"
            "os.environ.pop('VQRF32_LIBRARY', None)\n"
            "print(vqrf32.library_path())\n"
            "print(vqrf32.open().version())\n",
            cwd=tmp_path,
        )
    finally:
        paths.unlink()
    assert done.returncode == 0, done.stderr
    assert done.stdout.split("\n")[:2] == [vqrf32.library_path(), "10 TAPLAB emulated reader"]
