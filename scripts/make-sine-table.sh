#!/usr/bin/env bash
# Generates src/figure/instruction_sine_table.h on an x86 processor (tools/make_sine_table.cpp):
# the x87 sine instruction's results at the figure's phases where they differ from the
# software sine, for |t| <= MAX_T and every period (12 t / P whole), and at the phases of
# tools/sine_table_extra.txt. tests/figure/instruction_sine_test.cpp checks the table against
# the processor. With --measure it only prints how often each software sine differs there.
# usage: scripts/make-sine-table.sh [--measure] [MAX_T]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
case $(uname -m) in
  x86_64 | i?86) ;;
  *) echo "the table is made by asking the x87 unit: run this on x86" >&2; exit 1 ;;
esac
measure=()
if [ "${1:-}" = --measure ]; then measure=(--measure); shift; fi
max_t=${1:-100000}
max_period=2147483647
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"${CXX:-c++}" -std=c++20 -O2 -Wall -Wextra -Werror -I"$root/src" \
  "$root/tools/make_sine_table.cpp" "$root/src/figure/software_extended.cpp" -o "$work/make_sine_table"
if [ ${#measure[@]} -gt 0 ]; then
  "$work/make_sine_table" --measure "$max_t" "$max_period" "$root/tools/sine_table_extra.txt"
else
  "$work/make_sine_table" "$max_t" "$max_period" "$root/tools/sine_table_extra.txt" > "$work/table.h"
  mv "$work/table.h" "$root/src/figure/instruction_sine_table.h"
  echo "wrote src/figure/instruction_sine_table.h"
fi
