#!/usr/bin/env bash
# Measures what the largest parameter file costs gratings-render before it draws: a file of the
# 16 MiB the renderer reads, one column and 8,388,604 rows of "1", planned three ways. Prints
# each run's peak memory (maximum resident set size, /usr/bin/time -v) and wall-clock time, and
# exits 1 when a peak is above 4 times the file's size.
#
#   scripts/measure-parameter-file.sh [RENDER]
#
# RENDER: the gratings-render to measure (default build/gratings-render). The runs:
#   clash     -o 'x{radius}.bmp': every row gives the same name; the name check walks every
#             name and refuses the set (exit status 2).
#   bad-row   -o 'x{index}.bmp', the last row does not convert: the file read and every cell
#             converted, then refused (exit status 2).
#   drawing   -o 'out/{index}.bmp' --manifest: the plan, then drawing for 5 seconds (stopped
#             with SIGINT), to show that drawing adds nothing that grows with the file.
# Times depend on the machine and its load; only the memory bound is checked.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
render=$(realpath "${1:-$root/build/gratings-render}")
[ -x "$render" ] || { echo "measure-parameter-file.sh: no $render" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "measure-parameter-file.sh: /usr/bin/time is missing" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rows=$(( ((16 << 20) - 7) / 2 ))
awk -v n="$rows" 'BEGIN { print "radius"; for (i = 0; i < n; i++) print 1 }' >"$work/one.csv"
awk -v n="$rows" 'BEGIN { print "radius"; for (i = 1; i < n; i++) print 1; print "2O" }' \
  >"$work/bad.csv"
size=$(stat -c %s "$work/one.csv")
limit_kb=$(( 4 * size / 1024 ))

status=0
measure() {  # NAME EXPECTED-STATUS COMMAND...
  local name=$1 expected=$2
  shift 2
  local code=0
  (cd "$work" && /usr/bin/time -v "$@" >/dev/null 2>"$work/$name.time") || code=$?
  local rss elapsed
  rss=$(sed -n 's/^\tMaximum resident set size (kbytes): //p' "$work/$name.time")
  elapsed=$(sed -n 's/^\tElapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/$name.time")
  printf '%-8s exit %3s  peak %7d kB  (%.1f x the file)  %s\n' "$name" "$code" "$rss" \
    "$(echo "$rss * 1024 / $size" | bc -l)" "$elapsed"
  if [ "$code" != "$expected" ]; then
    echo "  expected exit status $expected" >&2
    sed -n '1,2p' "$work/$name.time" >&2
    status=1
  fi
  if [ "$rss" -gt "$limit_kb" ]; then
    echo "  above 4 x the file's $size bytes ($limit_kb kB)" >&2
    status=1
  fi
}

echo "parameter file: $size bytes, $rows rows"
measure clash 2 "$render" --params one.csv -o 'x{radius}.bmp'
measure bad-row 2 "$render" --params bad.csv -o 'x{index}.bmp'
measure drawing 124 timeout -s INT 5 "$render" --params one.csv -o 'out/{index}.bmp' \
  --manifest out/m.csv --jobs 1
exit "$status"
