#!/usr/bin/env bash
# Draws SETS random parameter sets (from SEED) with DrawFigure and with the literal loops and
# fails on the first figure whose picture or error differs. The test suite draws 50 sets on
# every run; this runs the same test as long as one likes, on the arithmetic BUILD_DIR was
# built with (build/ uses the x87 unit on x86, build/sanitize the software arithmetic).
# usage: scripts/oracle-stress.sh BUILD_DIR [SETS [SEED]]
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 BUILD_DIR [SETS [SEED]]" >&2; exit 2; }
tests=$1/figure_tests
[ -x "$tests" ] || { echo "$tests is not built" >&2; exit 1; }
GRATINGS_ORACLE_SETS=${2:-1000} GRATINGS_ORACLE_SEED=${3:-1} \
  "$tests" --gtest_filter=DrawFigureOracle.RandomParameterSets
