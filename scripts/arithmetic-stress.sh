#!/usr/bin/env bash
# Compares the software extended arithmetic (src/figure/software_extended.cpp) with the x87
# unit on random operands: builds tests/figure/software_extended_stress.cpp with the C++
# compiler and runs it. Each operation (add, sub, mul, div, sqrt, round, trunc, compare,
# to_double, from_double, from_int) gets COUNT random operands, 10^8 unless told; the program
# prints how many were compared and how many differ, and the script fails if any differ.
# The operation "sin" (not run unless named) measures the software sine against the unit's
# on the figure's arguments: the unit's last bit is not always correctly rounded, so it counts
# one-ulp differences and fails only on larger ones; "sin_reduced" does the same for the
# reduced-argument sine (SoftSinOfReducedArgument), e.g.
#   scripts/arithmetic-stress.sh 10000000 1 sin sin_reduced
# x86 only (elsewhere there is no unit to compare with).
# usage: scripts/arithmetic-stress.sh [COUNT [SEED [OPERATION...]]]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
case $(uname -m) in
  x86_64 | i?86) ;;
  *) echo "no x87 unit on $(uname -m): nothing to compare with"; exit 0 ;;
esac
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"${CXX:-c++}" -std=c++20 -O2 -Wall -Wextra -Werror \
  -I"$root/src" -I"$root/tests/figure" \
  "$root/tests/figure/software_extended_stress.cpp" "$root/src/figure/software_extended.cpp" \
  -o "$work/software_extended_stress"
count=${1:-100000000}
seed=${2:-1}
shift $(($# > 2 ? 2 : $#))
"$work/software_extended_stress" "$count" "$seed" "$@"
