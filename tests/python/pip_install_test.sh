#!/usr/bin/env bash
# pip install of the source tree: a copy of the tree (without its build trees) is installed
# with pip into a virtual environment that sees the system's packages (Debian's NumPy), with no
# package index; the module's tests then run against that installed copy from outside the
# tree; python3 -m build makes a wheel of it; and nothing is left in the tree outside build/.
# usage: pip_install_test.sh SOURCE_DIR PYTHON GRATINGS_RENDER
set -euo pipefail
source_dir=$(cd "$1" && pwd)
python=$2
render=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

tar -C "$source_dir" --exclude=./.git --exclude=./build --exclude='./build-*' -cf - . \
  | (mkdir "$work/tree" && tar -C "$work/tree" -xf -)
(cd "$work/tree" && find . -path ./build -prune -o -print | sort) >"$work/before"

export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-2}
export PIP_NO_INDEX=1 PIP_DISABLE_PIP_VERSION_CHECK=1 PYTHONDONTWRITEBYTECODE=1
unset PYTHONPATH
"$python" -m venv --system-site-packages "$work/venv"
"$work/venv/bin/python" -m pip install --quiet --no-build-isolation "$work/tree" \
  >"$work/pip.log" 2>&1 || { cat "$work/pip.log" >&2; fail "pip install"; }

# The installed copy, from a folder outside the tree.
mkdir "$work/elsewhere"
cd "$work/elsewhere"
installed=$("$work/venv/bin/python" -c 'import gratings; print(gratings.__file__)')
case $installed in
  "$work/venv/"*) ;;
  *) fail "the venv imports gratings from $installed" ;;
esac
GRATINGS_RENDER=$render "$work/venv/bin/python" -m pytest -q -p no:cacheprovider \
  "$source_dir/tests/python" || fail "the module's tests on the installed copy"

# A wheel, with the compiled core, the Python face, its stub and py.typed.
(cd "$work/tree" && "$python" -m build --wheel --no-isolation >"$work/build.log" 2>&1) \
  || { cat "$work/build.log" >&2; fail "python3 -m build --wheel --no-isolation"; }
wheels=("$work"/tree/dist/gratings-*.whl)
[ ${#wheels[@]} -eq 1 ] && [ -f "${wheels[0]}" ] || fail "no single wheel in dist/"
listing=$("$python" -m zipfile -l "${wheels[0]}")
for file in gratings/__init__.py gratings/_display.py gratings/_gratings.pyi gratings/py.typed 'gratings/_gratings\.cpython-.*\.so'; do
  grep -Eq "^$file " <<<"$listing" || fail "the wheel lacks $file: $listing"
done

# Everything the builds made is under build/ (and the wheel under dist/).
(cd "$work/tree" && find . -path ./build -prune -o -path ./dist -prune -o -print | sort) >"$work/after"
diff "$work/before" "$work/after" >&2 || fail "pip or build left files in the tree outside build/"
echo "pip install, the tests on the installed copy and the wheel: passed"
