#!/usr/bin/env bash
# Proves by enumeration that the software sine (InstructionSin) gives every level the x87 sine
# gives, for the figure's phases with 1 <= |t| <= MAX_T and 1 <= |P| <= MAX_PERIOD and every
# grating with 0 <= Low, High <= 255 (tools/enumerate_levels.cpp says how). Prints each level
# that differs and the counts; fails if any differs. x86 only. The default domain (every
# coordinate of the picture, periods up to 10^6) takes about 11 minutes of processor time.
# usage: scripts/enumerate-levels.sh [--without-table] [MAX_T [MAX_PERIOD [THREADS]]]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
case $(uname -m) in
  x86_64 | i?86) ;;
  *) echo "no x87 unit on $(uname -m): nothing to compare with" >&2; exit 1 ;;
esac
flags=()
if [ "${1:-}" = --without-table ]; then flags=(--without-table); shift; fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"${CXX:-c++}" -std=c++20 -O2 -Wall -Wextra -Werror -pthread -I"$root/src" \
  "$root/tools/enumerate_levels.cpp" "$root/src/figure/software_extended.cpp" \
  "$root/src/figure/instruction_sine.cpp" -o "$work/enumerate_levels"
"$work/enumerate_levels" "${flags[@]}" "${1:-500}" "${2:-1000000}" "${3:-2}"
