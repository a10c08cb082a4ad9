#!/usr/bin/env bash
# Cross-builds the toolkit-free code (runtime, figure, parameters, saving, cli: no window, no
# Python) for arm64 with Debian's cross compiler, where the figure's arithmetic is the software
# one, runs its tests under qemu-user, then renders a table of figures with the arm64
# gratings-render and compares every BMP and PNG file, exit status and error line byte for
# byte with the x86 (x87) renderer's.
#
# Under qemu-user it runs the test programs of the figure, its arithmetic, the runtime, the
# parameters, the command line and the PNG encoding. The others (the file writer's, the
# stimulus sets', the window core's and the end-to-end ones) stop, signal, limit or start
# processes, which qemu-user does not carry through as the kernel does (they wait until their
# time runs out), or start gratings-render, which a program under qemu-user cannot do without
# binfmt_misc; the table of renders stands in for the end-to-end ones. Two of the literal-loop
# oracle's four tests (RandomParameterSets, PlaidsWithHalfLevelsAroundZero) take ten minutes
# emulated and are left out too; the sanitizer tree of scripts/test.sh runs all four on the
# same software arithmetic.
# usage: scripts/cross-test.sh arm64
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
[ "${1:-}" = arm64 ] || { echo "usage: $0 arm64" >&2; exit 2; }
case $(uname -m) in
  x86_64) ;;
  *) echo "the comparison needs the x87 renderer: run this on x86-64" >&2; exit 1 ;;
esac

emulator=(qemu-aarch64-static -L /usr/aarch64-linux-gnu)
for tool in aarch64-linux-gnu-g++ qemu-aarch64-static; do
  command -v "$tool" >/dev/null || { echo "missing $tool: run scripts/install-deps.sh" >&2; exit 1; }
done

# The arm64 tree, and an x86 renderer with the unit's arithmetic to compare with.
cmake -S . -B build/arm64 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/aarch64-linux-gnu.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGRATINGS_WITH_QT=OFF -DGRATINGS_PYTHON=OFF \
  -DGRATINGS_BENCH=OFF -DGRATINGS_BUILD_TESTS=ON >/dev/null
cmake --build build/arm64 -j2 --target figure_tests software_extended_tests runtime_tests \
  parameters_tests cli_tests png_tests gratings-render
cmake -S . -B build/x86-render -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGRATINGS_WITH_QT=OFF \
  -DGRATINGS_PYTHON=OFF -DGRATINGS_BENCH=OFF -DGRATINGS_BUILD_TESTS=OFF \
  -DGRATINGS_ARITHMETIC=x87 >/dev/null
cmake --build build/x86-render -j2 --target gratings-render

grep -q 'GRATINGS_ARITHMETIC:STRING=software' build/arm64/CMakeCache.txt ||
  { echo "the arm64 tree is not built with the software arithmetic" >&2; exit 1; }
file build/arm64/gratings-render | grep -q 'ARM aarch64' ||
  { echo "build/arm64/gratings-render is not an arm64 program" >&2; exit 1; }

for program in figure_tests software_extended_tests runtime_tests parameters_tests cli_tests png_tests; do
  echo "== $program (arm64, qemu-user)"
  "${emulator[@]}" "build/arm64/$program" --gtest_brief=1 \
    --gtest_filter='-DrawFigureOracle.RandomParameterSets:DrawFigureOracle.PlaidsWithHalfLevelsAroundZero'
done

# name | options. Each is rendered as BMP and as PNG on both processors.
table=(
  "defaults|"
  "plaid|--pattern plaid"
  "horizontal|--pattern horizontal"
  "plaid-r353|--pattern plaid --radius 353"
)
# The vertical pattern's columns whose level is decided by a halfway value: 16 and 32 of the
# surround (period 32), 150-157 of the inset (period 4), and 262, 296 and 330. Each column c
# is also made the halfway column of its own surround: sine 0 (period 2c, value 127.5),
# sine 1/2 (period 12c, range 0-254: value 190.5) and, for the plaid's half levels, sine 1
# (period 4c, range 0-254: value 254, a change of trunc(v / 2)).
for c in 16 32 150 151 152 153 154 155 156 157 262 296 330; do
  table+=("column-$c-zero|--radius -1 --surround-period $((2 * c))")
  table+=("column-$c-half|--radius -1 --surround-period $((12 * c)) --surround-high 254")
  table+=("column-$c-crest|--pattern plaid --radius -1 --surround-period $((4 * c)) --surround-high 254")
  table+=("column-$c-inset|--radius 250 --inset-period $((2 * c)) --inset-low 1 --inset-high 254")
done
table+=(
  # Errors, with what was painted kept.
  "inset-period-0|--inset-period 0 --keep-partial"
  "surround-period-0|--surround-period 0 --keep-partial"
  "plaid-inset-period-0|--pattern plaid --inset-period 0 --keep-partial"
  "vertical-radius-46341|--radius 46341 --keep-partial"
  "horizontal-radius-2147483397|--pattern horizontal --radius 2147483397 --keep-partial"
  "plaid-radius-32768|--pattern plaid --radius 32768 --keep-partial"
  # Extreme 32-bit values.
  "extremes-vertical|--inset-low -2147483648 --inset-high 2147483647 --surround-low 2147483647 --surround-high -2147483648 --inset-period -2147483648 --surround-period 2147483647 --background -2147483648"
  "extremes-plaid|--pattern plaid --inset-low -2147483648 --inset-high 2147483647 --surround-low -2147483648 --surround-high 2147483647 --inset-period -7 --surround-period -2147483648 --radius 2147483647 --background 2147483647"
  "extremes-horizontal|--pattern horizontal --inset-low 2147483647 --inset-high -2147483648 --surround-period 1 --inset-period -1 --radius -2147483648"
  "large-periods|--inset-period 999983 --surround-period 1000000 --surround-low -300 --surround-high 600"
)

out=build/arm64/renders
rm -rf "$out"
mkdir -p "$out/x86" "$out/arm64"
compared=0 differ=0
for row in "${table[@]}"; do
  name=${row%%|*}
  read -r -a options <<<"${row#*|}"
  for format in bmp png; do
    x86_status=0 arm64_status=0
    # Each in its own folder under the same relative name, so that error lines compare.
    (cd "$out/x86" && "$root/build/x86-render/gratings-render" "${options[@]}" --format "$format" \
      -o "$name.$format" 2>"$name.$format.err") || x86_status=$?
    (cd "$out/arm64" && "${emulator[@]}" "$root/build/arm64/gratings-render" "${options[@]}" \
      --format "$format" -o "$name.$format" 2>"$name.$format.err") || arm64_status=$?
    compared=$((compared + 1))
    x86_file=absent arm64_file=absent
    [ -e "$out/x86/$name.$format" ] && x86_file=present
    [ -e "$out/arm64/$name.$format" ] && arm64_file=present
    if [ "$x86_status" != "$arm64_status" ] || [ "$x86_file" != "$arm64_file" ] ||
      ! cmp -s "$out/x86/$name.$format.err" "$out/arm64/$name.$format.err" ||
      { [ "$x86_file" = present ] && ! cmp -s "$out/x86/$name.$format" "$out/arm64/$name.$format"; }; then
      echo "DIFFERS: $name.$format (${options[*]}): exit $x86_status on x86, $arm64_status on arm64" >&2
      differ=$((differ + 1))
    fi
  done
done
echo "arm64 renders: $compared compared with x86, $differ differ"
[ "$differ" -eq 0 ]
