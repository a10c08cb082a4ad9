#!/usr/bin/env bash
# Runs the tests again and again while every core is kept busy, to find tests that pass only on
# an idle machine (a check made before the state it looks at has arrived).
#
#   scripts/stress-tests.sh [N] [REGEX]
#
# N (default 20): each test must pass N runs in a row (ctest --repeat until-fail:N).
# REGEX: only the tests whose names match it (ctest -R), e.g. '^window_'.
#
# Builds into build/ first (installing what is missing), then starts one busy worker per core
# (stress-ng --cpu 0, or shell busy loops when stress-ng cannot be had) and stops them on exit,
# whatever way the script ends. Exits with ctest's status. Not part of .ci/run: it takes long.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

runs=${1:-20}
filter=${2:-}
if ! [[ "$runs" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: $0 [N] [REGEX]   (N: runs in a row each test must pass, default 20)" >&2
  exit 2
fi

bash scripts/install-deps.sh
install_stress_ng() {
  local sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || return 1
    sudo_cmd=(sudo)
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends stress-ng >/dev/null 2>&1 ||
    { "${sudo_cmd[@]}" apt-get update -qq >/dev/null 2>&1 &&
      "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends stress-ng >/dev/null 2>&1; }
}
# Optional: without it the load comes from shell busy loops.
command -v stress-ng >/dev/null || install_stress_ng || true

if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build build -j2

load_pids=()
stop_load() {
  for pid in "${load_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${load_pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  load_pids=()
}
trap stop_load EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

cores=$(nproc)
if command -v stress-ng >/dev/null; then
  echo "Loading all $cores cores with stress-ng"
  stress-ng --cpu 0 --quiet &
  load_pids+=($!)
else
  echo "Loading all $cores cores with busy loops (stress-ng is not installed)"
  for _ in $(seq "$cores"); do
    bash -c 'while :; do :; done' &
    load_pids+=($!)
  done
fi

ctest_args=(--test-dir build --repeat "until-fail:$runs" -j2 --output-on-failure)
[ -n "$filter" ] && ctest_args+=(-R "$filter")
echo "ctest ${ctest_args[*]}"
status=0
ctest "${ctest_args[@]}" || status=$?
exit "$status"
