#!/usr/bin/env bash
# Installs what is missing, builds the window program, the batch renderer and the Python module
# into build/, and opens the window. Where there is no display to open it on, says so and points
# to the batch renderer, which needs none.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/install-deps.sh run

# A new build tree is configured without tests and benchmarks, which need more packages; an
# existing one keeps its settings (scripts/test.sh turns them on).
if [ -f build/CMakeCache.txt ]; then
  cmake -S . -B build >/dev/null
else
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGRATINGS_BUILD_TESTS=OFF \
    -DGRATINGS_BENCH=OFF >/dev/null
fi
# The Python module's package (build/python/gratings) too, when the tree builds the module.
targets=(gratings gratings-render)
grep -q '^GRATINGS_PYTHON:BOOL=ON$' build/CMakeCache.txt && targets+=(gratings_python_package)
cmake --build build -j2 --target "${targets[@]}"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set); build/gratings-render writes the same picture without one, e.g. build/gratings-render -o figure.bmp" >&2
  exit 1
fi
exec build/gratings
