#!/usr/bin/env bash
# Installs what is missing, builds everything into build/, runs every test, then builds the
# toolkit-free code a second time with AddressSanitizer + UndefinedBehaviorSanitizer and runs
# its tests. Exits non-zero on the first failure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/install-deps.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j2
ctest --test-dir build --output-on-failure -j2

cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGRATINGS_SANITIZE=ON -DGRATINGS_WITH_QT=OFF
cmake --build build/sanitize -j2
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  ctest --test-dir build/sanitize --output-on-failure -j2
