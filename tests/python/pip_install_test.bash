#!/usr/bin/env bash
# The package as a user installs it into a virtual environment with pip,
# offline, against the library of this build: it imports from there, its
# pytest plugin registers through the entry point, and the first script runs.
#   pip_install_test.bash PYTHON SOURCE-DIR WORK-DIR
set -euo pipefail
python=$1 source=$2 work=$3
unset PYTHONPATH
preload=${LD_PRELOAD:-}
unset LD_PRELOAD
export PIP_DISABLE_PIP_VERSION_CHECK=1 PIP_NO_INPUT=1
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
# pip builds in the tree it is given: a copy keeps the sources clean.
cp -r "$source/python" "$work/src"
"$python" -m venv --system-site-packages "$work/venv"
"$work/venv/bin/pip" install --quiet --no-build-isolation --no-index "$work/src"
rm -rf "$work/src"

cd "$work"
LD_PRELOAD=$preload "$work/venv/bin/python" - <<'PY'
import importlib.metadata as metadata
import pathlib

import vqrf32

here = pathlib.Path(vqrf32.__file__).resolve()
assert pathlib.Path("venv").resolve() in here.parents, f"imported from {here}, not the environment"
plugins = [e for e in metadata.entry_points(group="pytest11") if e.name == "vqrf32"]
assert [e.value for e in plugins] == ["vqrf32.pytest_plugin"], plugins
assert metadata.version("vqrf32") == vqrf32.__version__
with vqrf32.open() as r:
    assert r.card() == 0xD43C518A
print("pip install: ok,", here.parent)
PY
help=$(LD_PRELOAD=$preload "$work/venv/bin/python" -m pytest -p no:cacheprovider --help)
grep -q -- --vqrf32-port <<<"$help" || { echo "the plugin's options are missing from pytest --help" >&2; exit 1; }
