#!/usr/bin/env bash
# Generates the sine tables on an x86 processor (tools/make_sine_table.cpp), asking the x87 unit:
#   src/figure/instruction_sine_table.h  the unit's sine where it differs from the software sine,
#       at the figure's phases with |t| <= MAX_T and every period where 12 t / P is whole, and at
#       the phases of tools/sine_table_extra.txt;
#   src/figure/painted_sine_table.h      the step that makes the software sine read as the
#       unit's (S + 1, 1 - S) at every phase the picture paints, 1 <= t <= 499, with
#       1 <= P <= 10^6 (about 4 minutes of processor time, on THREADS threads).
# tests/figure/instruction_sine_test.cpp checks both against the processor. With --measure it
# only prints how often each software sine differs at the first table's phases.
# usage: scripts/make-sine-table.sh [--measure] [MAX_T [THREADS]]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
case $(uname -m) in
  x86_64 | i?86) ;;
  *) echo "the table is made by asking the x87 unit: run this on x86" >&2; exit 1 ;;
esac
measure=()
if [ "${1:-}" = --measure ]; then measure=(--measure); shift; fi
max_t=${1:-100000}
threads=${2:-2}
max_period=2147483647
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build_generator() {
  "${CXX:-c++}" -std=c++20 -O2 -Wall -Wextra -Werror -pthread -I"$root/src" \
    "$root/tools/make_sine_table.cpp" "$root/src/figure/software_extended.cpp" \
    "$root/src/figure/instruction_sine.cpp" -o "$work/make_sine_table"
}
build_generator
if [ ${#measure[@]} -gt 0 ]; then
  "$work/make_sine_table" --measure "$max_t" "$max_period" "$root/tools/sine_table_extra.txt"
  exit 0
fi
"$work/make_sine_table" "$max_t" "$max_period" "$root/tools/sine_table_extra.txt" > "$work/table.h"
mv "$work/table.h" "$root/src/figure/instruction_sine_table.h"
echo "wrote src/figure/instruction_sine_table.h"
# The painted table is made against InstructionSin with the first table just written.
build_generator
"$work/make_sine_table" --painted 499 1000000 "$threads" > "$work/painted.h"
mv "$work/painted.h" "$root/src/figure/painted_sine_table.h"
echo "wrote src/figure/painted_sine_table.h"
