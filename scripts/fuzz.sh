#!/usr/bin/env bash
# Fuzzes the readers of outside bytes with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer: each harness of fuzz/ for SECONDS (default 60), or only HARNESS
# (png_texts, parameter_file, command_line, str_to_int, parameter_text). Harnesses run side by
# side, FUZZ_JOBS at a time (default: the number of processors). Per input: at most 2 s and
# 512 MB. Each starts from its corpus (fuzz/corpus/NAME, kept under version control) and from
# what earlier runs here found (build/fuzzers/corpus/NAME); an input that fails a check, crashes,
# hangs or runs out of memory is kept in build/fuzzers/findings/NAME. Prints, per harness, the
# inputs run and the findings; exits 1 when there is a finding. Copy a finding into
# fuzz/corpus/NAME once it is fixed, so that every build replays it.
# usage: scripts/fuzz.sh [SECONDS] [HARNESS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
seconds=${1:-60}
only=${2:-}
harnesses=(png_texts parameter_file command_line str_to_int parameter_text)
if [ -n "$only" ]; then
  [[ " ${harnesses[*]} " == *" $only "* ]] || { echo "fuzz.sh: no harness $only" >&2; exit 2; }
  harnesses=("$only")
fi

bash scripts/install-deps.sh
for tool in clang clang++; do
  command -v "$tool" >/dev/null || { echo "fuzz.sh: $tool is missing" >&2; exit 1; }
done

build=build/fuzzers  # not build/fuzz, which is the main build's folder for fuzz/
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DGRATINGS_FUZZ=ON -DGRATINGS_SANITIZE=ON -DGRATINGS_WITH_QT=OFF -DGRATINGS_PYTHON=OFF \
  -DGRATINGS_BENCH=OFF -DGRATINGS_BUILD_TESTS=OFF >/dev/null
targets=()
for name in "${harnesses[@]}"; do targets+=("${name}_fuzzer"); done
cmake --build "$build" -j2 --target "${targets[@]}" >/dev/null

run_one() {
  local name=$1 work=$build/corpus/$1 findings=$build/findings/$1
  mkdir -p "$work" "$findings"
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ASAN_OPTIONS=abort_on_error=1 \
    "$build/${name}_fuzzer" -max_total_time="$seconds" -timeout=2 -rss_limit_mb=512 \
      -artifact_prefix="$findings/" -print_final_stats=1 "$work" "fuzz/corpus/$name" \
      >"$build/$name.log" 2>&1 || true
}

jobs=${FUZZ_JOBS:-$(nproc)}
for name in "${harnesses[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
  run_one "$name" &
done
wait

found=0
for name in "${harnesses[@]}"; do
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/$name.log" | tail -n 1)
  findings=$(find "$build/findings/$name" -type f | wc -l)
  echo "$name: ${runs:-?} inputs in ${seconds} s, $findings finding(s)"
  if [ "$findings" -gt 0 ]; then
    found=1
    find "$build/findings/$name" -type f | sed 's/^/  /'
    grep -E '^(==[0-9]+==ERROR|SUMMARY|.*check failed)' "$build/$name.log" | head -n 5 | sed 's/^/  /'
  fi
done
exit "$found"
