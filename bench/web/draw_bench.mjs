// Times the package's draw() of the three default figures in Node: after a warm-up, the median
// over rounds of the processor time (user + system, which a busy machine's waiting does not
// add to) per call, in microseconds. Each call's picture is kept until the next one's, as a
// page that shows it does: a picture dropped at once doubles the time here, its megabyte given
// back and asked for again. The same for draw() into one reused array ({ out }), for the
// WebAssembly core's own call alone (the figure drawn and made RGBA inside the WebAssembly
// memory, nothing copied out), and, as the floor under draw(), for a new megabyte array made
// from the WebAssembly memory with nothing drawn, in the two ways there are: as a copy of the
// picture's view (`new Uint8ClampedArray(view)`, what draw() does) and as a new zeroed array
// then filled by set(). Prints one JSON object:
// { draw: { plaid, ... }, out: { ... }, core: { ... }, newArray: { copy, set } } (microseconds).
// usage: node bench/web/draw_bench.mjs [rounds]
import { draw } from '../../web/index.js';
import createCore from '../../web/dist/gratings-core.mjs';

const rounds = Number(process.argv[2] ?? 15);
const callsPerRound = 100;
const patterns = ['plaid', 'vertical', 'horizontal'];

function cpuMicroseconds() {
  const { user, system } = process.cpuUsage();
  return user + system;
}

function median(call) {
  for (let i = 0; i < 50; ++i) call();
  const times = [];
  for (let r = 0; r < rounds; ++r) {
    const start = cpuMicroseconds();
    for (let i = 0; i < callsPerRound; ++i) call();
    times.push((cpuMicroseconds() - start) / callsPerRound);
  }
  times.sort((a, b) => a - b);
  return times[Math.floor(times.length / 2)];
}

const result = { draw: {}, out: {}, core: {} };
let shown;
for (const pattern of patterns) {
  result.draw[pattern] = median(() => { shown = draw({ pattern }); });
  if (shown.data.length !== 500 * 500 * 4 || shown.error !== null) throw new Error('no picture');
}
const out = new Uint8ClampedArray(500 * 500 * 4);
for (const pattern of patterns) {
  result.out[pattern] = median(() => { shown = draw({ pattern }, { out }); });
  if (shown.data !== out || shown.error !== null) throw new Error('not drawn into the array');
}

// The core's C functions (src/web/figure_calls.h) on an instance of its own.
const core = await createCore();
for (const pattern of patterns) {
  core._gratings_reset();
  const word = new TextEncoder().encode(pattern);
  const at = core._gratings_text_buffer(word.length);  // may grow the memory: the view after
  core.HEAPU8.set(word, at);
  if (core._gratings_set_text(0, word.length) !== 0) throw new Error(`pattern ${pattern}`);
  result.core[pattern] = median(() => core._gratings_draw());
}
// What draw() does besides the figure: a new array of the core's picture.
const pixelsAt = core._gratings_pixels();
const pixels = core.HEAPU8.subarray(pixelsAt, pixelsAt + 500 * 500 * 4);
result.newArray = {
  copy: median(() => { shown = new Uint8ClampedArray(pixels); }),
  set: median(() => { shown = new Uint8ClampedArray(pixels.length); shown.set(pixels); }),
};
console.log(JSON.stringify(result));
