#!/usr/bin/env bash
# The Python benchmark runs on the interpreter the module was built for even when another
# python3, one without NumPy (a bare virtual environment), comes first on PATH.
# usage: bench_interpreter_test.sh BENCH_PROGRAM PYTHON
set -euo pipefail
bench=$1
python=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$python" -m venv --without-pip "$work/bare"
if PATH="$work/bare/bin:$PATH" python3 -c 'import numpy' 2>/dev/null; then
  echo "FAILED: the bare environment's python3 has NumPy; the test would prove nothing" >&2
  exit 1
fi
PATH="$work/bare/bin:$PATH" "$bench" --benchmark_filter='^BM_PythonDraw(Grey)?/' \
  --benchmark_min_time=0.001 >"$work/out" 2>&1 || { cat "$work/out" >&2; exit 1; }
grep -q '^BM_PythonDrawGrey/' "$work/out" || { cat "$work/out" >&2; exit 1; }
echo "the benchmark ran on $python with $work/bare/bin first on PATH"
