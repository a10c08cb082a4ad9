#!/usr/bin/env bash
# The package's draw() in Node against the native software arithmetic: the three default
# figures, timed by bench/web/draw_bench.mjs (processor time per call, median of rounds), and
# DrawFigure with GRATINGS_ARITHMETIC=software in a Release build of its own,
# build/software-bench (gratings-bench's BM_DrawFigure, processor time, median of 5), from one
# run of this script. Beside draw(): draw() into one reused array ({ out }), the core's own call
# (drawn and made RGBA inside the WebAssembly memory, not copied out), and what a new megabyte
# array of that memory costs alone, copied by the array's constructor (what draw() does) and
# made zeroed then filled by set(). The aims, for the line figures (vertical, horizontal):
# draw({ out }) at most 3 times the native time, and draw() at most that plus the new-array
# floor (the copy) of the same run; each is printed as met or missed.
# usage: bench/web/bench.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"

cmake -S . -B build/software-bench -DCMAKE_BUILD_TYPE=Release -DGRATINGS_ARITHMETIC=software \
  -DGRATINGS_WITH_QT=OFF -DGRATINGS_BUILD_TESTS=OFF -DGRATINGS_PYTHON=OFF -DGRATINGS_BENCH=ON \
  >/dev/null
cmake --build build/software-bench -j2 --target gratings-bench >/dev/null
bash scripts/web.sh >/dev/null

native=$(build/software-bench/gratings-bench --benchmark_filter='^BM_DrawFigure/' \
  --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_format=json 2>/dev/null)
node=$(node bench/web/draw_bench.mjs)
NATIVE="$native" NODE_TIMES="$node" node --input-type=module -e '
const native = JSON.parse(process.env.NATIVE).benchmarks
  .filter((b) => b.aggregate_name === "median")
  .reduce((m, b) => ({ ...m, [b.run_name.split("/")[1]]: b.cpu_time }), {});
const node = JSON.parse(process.env.NODE_TIMES);
const cell = (value, width) => value.toFixed(1).padStart(width);
console.log("figure      native software, us   draw(), us  ratio (aim <= 3)" +
  "   draw({ out }), us  ratio   core alone, us  ratio");
const ratio = (value, pattern) => (value / native[pattern]).toFixed(2);
for (const pattern of ["plaid", "vertical", "horizontal"]) {
  console.log(`${pattern.padEnd(10)}  ${cell(native[pattern], 20)}   ${cell(node.draw[pattern], 10)}` +
    `  ${ratio(node.draw[pattern], pattern).padStart(16)}   ${cell(node.out[pattern], 17)}` +
    `  ${ratio(node.out[pattern], pattern).padStart(5)}   ${cell(node.core[pattern], 14)}` +
    `  ${ratio(node.core[pattern], pattern).padStart(5)}`);
}
console.log(`a new 1 MB array of the WebAssembly memory, nothing drawn: ` +
  `${node.newArray.copy.toFixed(1)} us as a copy (new Uint8ClampedArray(view)), ` +
  `${node.newArray.set.toFixed(1)} us made then filled (set)`);
for (const pattern of ["vertical", "horizontal"]) {
  const outAim = 3 * native[pattern];
  const drawAim = outAim + node.newArray.copy;
  const verdict = (value, aim) => `${value.toFixed(1)} us, aim <= ${aim.toFixed(1)} us: ` +
    (value <= aim ? "met" : "missed");
  console.log(`${pattern}: draw({ out }) ${verdict(node.out[pattern], outAim)}; ` +
    `draw() ${verdict(node.draw[pattern], drawAim)}`);
}
'
