#!/usr/bin/env bash
# Speed and memory of stimulus sets, measured on a tmpfs folder so that the disk does not count:
#   1. 200 BMP figures: one gratings-render process per figure against one set of 200;
#   2. 400 BMP figures drawn with --jobs 1 against --jobs 2;
#   3. peak memory (maximum resident set size) of a set of 20 figures against one of 20,000;
#   4. 200 PNG figures against the same 200 BMP figures, --jobs 1;
#   5. 2,000 PNG figures with a manifest, --jobs 2, on a disk folder against the tmpfs folder,
#      where flushing to stable storage costs nothing, and the flushes made (fsync, fdatasync,
#      syncfs, sync) per figure as strace counts them, when strace is there;
#   6. the same 2,000 PNG figures run again over their own files on the disk against a fresh
#      set on the disk (every file is then replaced: new files written, flushed together,
#      renamed over the old ones, the folders flushed together), and the re-run's flushes.
# Each measurement is taken ROUNDS times (default 5) and the median is reported, because the
# machine may be shared. The 20,000 files of the memory run are symbolic links to /dev/null, so
# the run writes every figure through the same writer without holding 15 GB of pictures.
#
# Usage: bench/cli/set_bench.sh path/to/gratings-render [tmpfs-folder] [disk-folder]
# (the disk folder defaults to /var/tmp; it must be on a disk's file system, not tmpfs)
set -euo pipefail

render=$(realpath "${1:?usage: set_bench.sh path/to/gratings-render [tmpfs-folder]}")
base=${2:-/dev/shm}
disk_base=${3:-/var/tmp}
rounds=${ROUNDS:-5}
work=$(mktemp -d "$base/gratings-set-bench-XXXXXX")
disk_work=$(mktemp -d "$disk_base/gratings-set-bench-XXXXXX")
trap 'rm -rf "$work" "$disk_work"' EXIT
cd "$work"

now() { date +%s.%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
# "wall cpu" seconds of one run of a function below (cpu: user + system of every process).
# Bash's own timer, to the millisecond (GNU time gives hundredths), around the command itself:
# no extra shell is started inside the measurement.
timed() {
  local TIMEFORMAT='%3R %3U %3S'
  { time "$@" >/dev/null 2>&1; } 2>&1 | tail -n 1 | awk '{ printf "%.3f %.3f\n", $1, $2 + $3 }'
}
# Maximum resident set size, in kB, of one run of the command given.
peak_kb() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }

# Each run starts from an empty folder, emptied before the clock starts.
singles() {
  for r in $(seq 1 200); do "$render" --radius "$r" -o "singles/$r.bmp"; done
}
one_set() { "$render" --radius 1:200:1 -o 'set/{index}.bmp' "$@"; }
jobs_set() { "$render" --radius 1:400:1 -o 'jobs/{index}.bmp' --jobs "$1"; }
# Runs `FUNCTION A` and `FUNCTION B` in turn, ROUNDS times, emptying FOLDER_A before each run
# of A and FOLDER_B before each of B, and prints the medians "wall_a cpu_a wall_b cpu_b".
# usage: alternate FOLDER_A FOLDER_B FUNCTION A B
alternate() {
  local folder_a=$1 folder_b=$2 run=$3 a=$4 b=$5 runs_a=() runs_b=()
  for _ in $(seq "$rounds"); do
    rm -rf "$folder_a"
    runs_a+=("$(timed "$run" "$a")")
    rm -rf "$folder_b"
    runs_b+=("$(timed "$run" "$b")")
  done
  echo "$(printf '%s\n' "${runs_a[@]}" | medians) $(printf '%s\n' "${runs_b[@]}" | medians)"
}
# Medians of the wall and cpu columns of lines "wall cpu".
medians() { local all; all=$(cat); echo "$(cut -d' ' -f1 <<<"$all" | median) $(cut -d' ' -f2 <<<"$all" | median)"; }

echo "gratings-render set benchmark: $rounds rounds, medians; folder $base; $(nproc) processors"

s=(); t=()
for _ in $(seq "$rounds"); do
  rm -rf singles set && mkdir singles
  s+=("$(timed singles)")
  t+=("$(timed one_set)")
done
read -r s_med s_cpu < <(printf '%s\n' "${s[@]}" | medians)
read -r t_med t_cpu < <(printf '%s\n' "${t[@]}" | medians)
echo "200 figures: 200 processes ${s_med}s (cpu ${s_cpu}s), one set ${t_med}s (cpu ${t_cpu}s): the set takes 1/$(ratio "$s_med" "$t_med") of the time, 1/$(ratio "$s_cpu" "$t_cpu") of the cpu (goal: 1/20 or less)"

read -r j1_med j1_cpu j2_med j2_cpu < <(alternate jobs jobs jobs_set 1 2)
echo "400 figures: --jobs 1 ${j1_med}s (cpu ${j1_cpu}s), --jobs 2 ${j2_med}s (cpu ${j2_cpu}s): $(ratio "$j1_med" "$j2_med")x faster (goal: 1.6x or more); load average now $(cut -d' ' -f1 /proc/loadavg)"

mkdir sink
(cd sink && perl -e 'symlink("/dev/null", sprintf("%05d.bmp", $_)) or die $! for 1 .. 20000')
small=(); large=()
for _ in $(seq "$rounds"); do
  small+=("$(peak_kb "$render" --radius 1:20:1 -o 'sink/{index}000.bmp' --jobs 2 --quiet)")
done
for _ in $(seq "$(( rounds < 3 ? rounds : 3 ))"); do
  large+=("$(peak_kb "$render" --radius 1:400:1 --inset-period 1:50:1 -o 'sink/{index}.bmp' --jobs 2 --quiet)")
done
small_med=$(printf '%s\n' "${small[@]}" | median)
large_med=$(printf '%s\n' "${large[@]}" | median)
echo "peak memory: 20 figures ${small_med} kB, 20000 figures ${large_med} kB: $(ratio "$large_med" "$small_med")x (goal: 1.5x or less)"

format_set() { "$render" --radius 1:200:1 -o "formats/{index}.$1" --format "$1" --jobs 1; }
read -r b_med b_cpu p_med p_cpu < <(alternate formats formats format_set bmp png)
echo "200 figures, --jobs 1: BMP ${b_med}s, PNG ${p_med}s: PNG takes $(ratio "$p_med" "$b_med")x the BMP set's time (goal: 2x or less)"

# The same set on the disk and on tmpfs, in turn, each from an empty folder.
durable_set() {
  "$render" --radius 1:2000:1 --format png --jobs 2 --quiet -o "$1/durable/{index}.png" \
    --manifest "$1/durable/m.csv"
}
read -r d_med d_cpu m_med m_cpu < <(alternate "$disk_work/durable" "$work/durable" durable_set "$disk_work" "$work")
echo "2000 PNG figures with a manifest, --jobs 2: disk ${d_med}s, tmpfs ${m_med}s: the disk takes $(ratio "$d_med" "$m_med")x the tmpfs time (goal: 1.25x or less)"
if command -v strace >/dev/null; then
  rm -rf "$disk_work/durable"
  syncs=$(strace -f -c -e trace=fsync,fdatasync,syncfs,sync -o "$disk_work/strace.txt" \
            "$render" --radius 1:2000:1 --format png --jobs 2 --quiet \
            -o "$disk_work/durable/{index}.png" --manifest "$disk_work/durable/m.csv" &&
          awk '$NF ~ /^(fsync|fdatasync|syncfs|sync)$/ { n += $4 } END { print n + 0 }' \
            "$disk_work/strace.txt")
  echo "flushes: $syncs for 2000 figures, $(ratio "$syncs" 2000) a figure (goal: 1.1 or less)"
fi

# A re-run over the set's own files against a fresh set, both on the disk, in turn. The re-run's
# folder holds a finished set before each run (made outside the clock).
rerun_set() {
  if [ "$1" = again ] && [ ! -f "$disk_work/again/m.csv" ]; then
    "$render" --radius 1:2000:1 --format png --jobs 2 --quiet -o "$disk_work/again/{index}.png" \
      --manifest "$disk_work/again/m.csv"
  fi
  "$render" --radius 1:2000:1 --format png --jobs 2 --quiet -o "$disk_work/$1/{index}.png" \
    --manifest "$disk_work/$1/m.csv"
}
fresh=(); again=()
rm -rf "$disk_work/again"
rerun_set again >/dev/null 2>&1
for _ in $(seq "$rounds"); do
  rm -rf "$disk_work/fresh"
  fresh+=("$(timed rerun_set fresh)")
  again+=("$(timed rerun_set again)")
done
read -r f_med f_cpu < <(printf '%s\n' "${fresh[@]}" | medians)
read -r a_med a_cpu < <(printf '%s\n' "${again[@]}" | medians)
echo "2000 PNG figures on the disk: fresh ${f_med}s, again over their files ${a_med}s: the re-run takes $(ratio "$a_med" "$f_med")x the fresh set's time (goal: 1.3x or less)"
if command -v strace >/dev/null; then
  strace -f -c -e trace=fsync,fdatasync,syncfs,sync -o "$disk_work/strace-again.txt" \
    "$render" --radius 1:2000:1 --format png --jobs 2 --quiet \
    -o "$disk_work/again/{index}.png" --manifest "$disk_work/again/m.csv"
  syncs=$(awk '$NF ~ /^(fsync|fdatasync|syncfs|sync)$/ { n += $4 } END { print n + 0 }' \
            "$disk_work/strace-again.txt")
  echo "re-run flushes: $syncs for 2000 figures, $(ratio "$syncs" 2000) a figure (goal: under 0.1)"
fi
