#!/usr/bin/env bash
# Builds the WebAssembly core of the npm package: the toolkit-free code that draws a figure
# and makes its files (runtime, figure with the software arithmetic, parameters, the BMP and
# PNG encoders, RenderFigure) and the C functions of src/web/, compiled with Debian's
# emscripten into one ES module with the WebAssembly embedded (web/dist/gratings-core.mjs),
# which loads in Node and in browsers, from file:// pages too, without fetching anything.
# The objects go to build/web/. PNG files are deflated without zlib (GRATINGS_PNG_WITHOUT_ZLIB).
# No emscripten port is used: nothing is downloaded. Exits non-zero on any failure.
# usage: scripts/web.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

command -v em++ >/dev/null || { echo "web.sh: em++ not found (apt install emscripten)" >&2; exit 1; }
# Debian's emscripten runs its JavaScript tools with node, which finds Debian's node-acorn
# in /usr/share/nodejs only when told (a node from elsewhere does not look there).
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

version=$(sed -n 's/^project(gratings VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "web.sh: no version in CMakeLists.txt" >&2; exit 1; }

sources=(
  src/runtime/errors.cpp src/runtime/escaping.cpp src/runtime/error_box_text.cpp
  src/runtime/str_to_int.cpp
  src/figure/canvas.cpp src/figure/draw_figure.cpp src/figure/extended.cpp src/figure/figure_sine.cpp
  src/figure/grating_levels.cpp src/figure/instruction_sine.cpp src/figure/row_kernels.cpp
  src/figure/software_extended.cpp
  src/parameters/figure_texts.cpp src/parameters/parameter_text.cpp
  src/saving/bmp_encoder.cpp src/saving/png_encoder.cpp src/saving/crc32.cpp
  src/saving/run_deflate.cpp
  src/figure_file/reference_figures.cpp src/figure_file/render_figure.cpp
  src/web/figure_calls.cpp
)
exported=(
  gratings_parameter_count gratings_parameter_key gratings_parameter_default gratings_pattern_name
  gratings_renderer_name gratings_text_buffer gratings_reset gratings_set_text gratings_draw
  gratings_pixels gratings_render gratings_file gratings_file_size gratings_message
  gratings_message_size gratings_convert_number gratings_number gratings_sine_uncertain
  gratings_reference_figures
)

out=build/web
mkdir -p "$out/obj" web/dist
# WebAssembly's own exceptions (-fwasm-exceptions) rather than emscripten's JavaScript ones,
# which would route every call that may throw through JavaScript; and its 128-bit vectors
# (-msimd128), which every browser of the last years and Node since 16.4 have. (Bulk memory
# copies would need the atomics feature here, for the PNG encoder's thread_local buffers.)
wasm_flags=(-O3 -fwasm-exceptions -msimd128)
compile_flags=("${wasm_flags[@]}" -std=c++20 -Wall -Wextra -Isrc
  -DGRATINGS_ARITHMETIC_SOFTWARE=1 -DGRATINGS_PNG_WITHOUT_ZLIB=1
  "-DGRATINGS_VERSION=\"$version\"")
objects=()
pids=()
for source in "${sources[@]}"; do
  object=$out/obj/$(echo "${source#src/}" | tr / _).o
  objects+=("$object")
  if [ ! -f "$object" ] || [ "$source" -nt "$object" ] || [ "$0" -nt "$object" ] ||
     [ -n "$(find src -name '*.h' -newer "$object" -print -quit)" ]; then
    em++ "${compile_flags[@]}" -c "$source" -o "$object" &
    pids+=($!)
    # Two compilers at a time: the machine has two cores.
    if [ ${#pids[@]} -ge 2 ]; then wait "${pids[0]}"; pids=("${pids[@]:1}"); fi
  fi
done
for pid in "${pids[@]}"; do wait "$pid"; done

exports=$(printf '_%s,' "${exported[@]}")
# ENVIRONMENT=web,worker: the module's Node code path of this emscripten uses require and
# __dirname, which an ES module does not have; the web path runs in Node as it is, since the
# WebAssembly comes from the module itself (SINGLE_FILE) and Node has atob.
em++ "${wasm_flags[@]}" "${objects[@]}" -o "$out/gratings-core.mjs" \
  -sMODULARIZE=1 -sEXPORT_ES6=1 -sSINGLE_FILE=1 -sENVIRONMENT=web,worker \
  -sALLOW_MEMORY_GROWTH=1 -sFILESYSTEM=0 -sEXIT_RUNTIME=0 \
  "-sEXPORTED_FUNCTIONS=${exports%,}" -sEXPORTED_RUNTIME_METHODS=[]
cp "$out/gratings-core.mjs" web/dist/gratings-core.mjs
# The package carries the project's licence, which it declares (MIT).
cp LICENSE web/LICENSE
# The page opened as a file (file://) cannot import modules: it loads this classic script,
# which carries the package's text.
node web/page/carry-package.mjs
echo "web.sh: built web/dist/gratings-core.mjs ($(wc -c < web/dist/gratings-core.mjs) bytes) and web/page/gratings-module.js"
