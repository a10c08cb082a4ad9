// gratings: the grating illusion figure of the gratings program, drawn exactly, in Node and in
// browsers. The figure is computed by the program's own C++ code, compiled to WebAssembly
// (dist/gratings-core.mjs, made by scripts/web.sh), so every pixel and every BMP byte is the
// one gratings-render makes for the same texts. The module is ready once its import has
// finished: the WebAssembly is instantiated by a top-level await, from the module itself.
import createCore from './dist/gratings-core.mjs';

const core = await createCore();

// The module's memory grows when a call needs more (a long text, say), and growing it detaches
// its old buffer and every view of it. So every view (core.HEAPU8, renewed by the module on
// growth) is taken after the last call that could grow the memory, never held across a call.

const utf8 = new TextDecoder();
const encoder = new TextEncoder();

function cString(pointer) {
  const heap = core.HEAPU8;
  let end = pointer;
  while (heap[end] !== 0) ++end;
  return utf8.decode(heap.subarray(pointer, end));
}

// Outcomes of the C functions (src/web/figure_calls.h).
const OK = 0;
const CONVERT_ERROR = 1;
const DRAWING_ERRORS = { 2: 'EInvalidOp', 3: 'EZeroDivide' };

const WIDTH = 500;
const HEIGHT = 500;
const PIXEL_BYTES = WIDTH * HEIGHT * 4;  // RGBA

// "inset-low" -> "insetLow".
const camel = (key) => key.replace(/-([a-z])/g, (_, c) => c.toUpperCase());

// The parameters in the order the window reads its fields: the JavaScript key, the C++ row,
// its default text. Read from the program's one table, so nothing is stated twice.
const PARAMETERS = [];
for (let i = 0; i < core._gratings_parameter_count(); ++i) {
  const key = cString(core._gratings_parameter_key(i));
  PARAMETERS.push({ name: camel(key), row: i, defaultText: cString(core._gratings_parameter_default(i)) });
}
const PATTERN = PARAMETERS[0].name;
const PATTERN_NAMES = [];
for (let p = 0; core._gratings_pattern_name(p) !== 0; ++p) {
  PATTERN_NAMES.push(cString(core._gratings_pattern_name(p)));
}
const NAMES = new Set(PARAMETERS.map((p) => p.name));

/** "gratings-render" and the version, as the PNG files keep it. */
const RENDERER = cString(core._gratings_renderer_name());

/** The package's version: the program's. */
export const version = RENDERER.slice(RENDERER.lastIndexOf(' ') + 1);

/** The window's initial values: the pattern's word, the numbers as numbers. */
export const defaults = Object.freeze(Object.fromEntries(PARAMETERS.map((p) =>
  [p.name, p.name === PATTERN ? p.defaultText : Number(p.defaultText)])));

/** A text that does not convert, as a window field's text would not; `parameter` names it. */
export class ConvertError extends Error {
  constructor(message, parameter) {
    super(message);
    this.name = 'ConvertError';
    this.parameter = parameter;
  }
}

/**
 * The drawing stopped with an error (a period of 0): `name` is 'EInvalidOp' or 'EZeroDivide',
 * `message` the window's error box text, `picture` the file of the picture as painted so far.
 */
export class FigureError extends Error {
  constructor(name, message, picture) {
    super(message);
    this.name = name;
    this.picture = picture;
  }
}

const INT32_MIN = -2147483648;
const INT32_MAX = 2147483647;

// The text of each given parameter, in the window's order; checks what JavaScript users
// expect checked (types, whole numbers, known keys) before anything is converted.
function textsOf(params) {
  if (params === undefined) return [];
  if (params === null || typeof params !== 'object' || Array.isArray(params)) {
    throw new TypeError(`params must be an object, not ${params === null ? 'null' : typeof params}`);
  }
  // A Map (or Set) keeps its entries apart from its keys, which would read as no parameter at
  // all: the default figure. The tag catches one from another realm (a frame) too.
  const tag = Object.prototype.toString.call(params).slice(8, -1);
  if (['Map', 'Set', 'WeakMap', 'WeakSet'].includes(tag)) {
    throw new TypeError(`params must be a plain object, not a ${tag}` +
      (tag === 'Map' ? ' (Object.fromEntries(map) makes one)' : ''));
  }
  for (const key of Object.keys(params)) {
    if (!NAMES.has(key)) {
      throw new TypeError(`unknown parameter '${key}' (${[...NAMES].join(', ')})`);
    }
  }
  const texts = [];
  for (const p of PARAMETERS) {
    const value = params[p.name];
    if (value === undefined) continue;
    let text;
    if (typeof value === 'string') {
      text = value;
    } else if (typeof value === 'number') {
      if (!Number.isInteger(value)) {
        throw new RangeError(`${p.name} must be a whole number, not ${value}`);
      }
      if (p.name === PATTERN) {
        if (value < 0 || value >= PATTERN_NAMES.length) {
          throw new RangeError(`${p.name} must be 0 to ${PATTERN_NAMES.length - 1}, not ${value}`);
        }
        text = PATTERN_NAMES[value];
      } else {
        if (value < INT32_MIN || value > INT32_MAX) {
          throw new RangeError(`${p.name} must lie in ${INT32_MIN} to ${INT32_MAX}, not ${value}`);
        }
        text = String(value);
      }
    } else {
      throw new TypeError(`${p.name} must be a number or a string, not ${value === null ? 'null' : typeof value}`);
    }
    texts.push({ parameter: p, text });
  }
  return texts;
}

function message() {
  const size = core._gratings_message_size();
  const pointer = core._gratings_message();
  return utf8.decode(core.HEAPU8.subarray(pointer, pointer + size));
}

// Puts `text` into the core's text buffer; gives its length in bytes. The buffer is made
// first: making it may grow the memory.
function putText(text) {
  const bytes = encoder.encode(text);
  const pointer = core._gratings_text_buffer(bytes.length);
  core.HEAPU8.set(bytes, pointer);
  return bytes.length;
}

// Gives the core the figure's texts, converted as the window converts its fields.
function setFigure(params) {
  const texts = textsOf(params);
  core._gratings_reset();
  for (const { parameter, text } of texts) {
    if (core._gratings_set_text(parameter.row, putText(text)) === CONVERT_ERROR) {
      throw new ConvertError(message(), parameter.name);
    }
  }
}

/**
 * A number field's text converted as the window converts it ("12", " -3", "$FF", "0x10"):
 * its 32-bit value, or a ConvertError with the window's message. For a page that, like the
 * window, converts fields that feed no parameter.
 */
export function convert(text) {
  if (typeof text !== 'string') {
    throw new TypeError(`text must be a string, not ${text === null ? 'null' : typeof text}`);
  }
  if (core._gratings_convert_number(putText(text)) === CONVERT_ERROR) {
    throw new ConvertError(message(), undefined);
  }
  return core._gratings_number();
}

function drawingError(outcome) {
  return outcome === OK ? null : { name: DRAWING_ERRORS[outcome], message: message() };
}

// The options object of a call: undefined, or an object with no key but `known`.
function optionsOf(options, known) {
  if (options === undefined) return {};
  if (options === null || typeof options !== 'object') {
    throw new TypeError(`options must be an object, not ${options === null ? 'null' : typeof options}`);
  }
  for (const key of Object.keys(options)) {
    if (key !== known) throw new TypeError(`unknown option '${key}' (${known})`);
  }
  return options;
}

// The array draw() is asked to paint into, checked before anything is drawn.
function outOf(options) {
  const { out } = optionsOf(options, 'out');
  if (out === undefined) return undefined;
  if (!(out instanceof Uint8ClampedArray)) {
    const kind = out === null ? 'null' : (out.constructor?.name ?? typeof out);
    throw new TypeError(`out must be a Uint8ClampedArray, not ${kind}`);
  }
  if (out.length !== PIXEL_BYTES) {
    throw new RangeError(`out must hold ${PIXEL_BYTES} bytes (${WIDTH} x ${HEIGHT} RGBA), not ${out.length}`);
  }
  return out;
}

/**
 * The figure as the window shows it: 500 x 500 RGBA pixels (alpha 255), rows top to bottom,
 * ready for `new ImageData(result.data, 500, 500)`; `error` is null, or the drawing's error,
 * with `data` the picture as painted until then. With `{ out }` (a Uint8ClampedArray of
 * 1,000,000 bytes, an ImageData's `data` say) the pixels go into that array, which is `data`,
 * instead of a new one: a page or an experiment that draws figure after figure then makes no
 * new megabyte each time. A figure whose texts do not convert leaves `out` as it was.
 */
export function draw(params, options) {
  const out = outOf(options);
  setFigure(params);
  const outcome = core._gratings_draw();
  const pointer = core._gratings_pixels();
  const error = drawingError(outcome);
  // The pixels copied out of the core's memory into `out`, or into a new array made as a copy
  // of them (quicker than a new zeroed array filled by set(): bench/web/bench.sh times both).
  const pixels = core.HEAPU8.subarray(pointer, pointer + PIXEL_BYTES);
  let data = out;
  if (data === undefined) {
    data = new Uint8ClampedArray(pixels);
  } else {
    data.set(pixels);
  }
  const sineUncertain = core._gratings_sine_uncertain() !== 0;
  return { width: WIDTH, height: HEIGHT, data, error, sineUncertain };
}

function keepPartialOf(options) {
  return Boolean(optionsOf(options, 'keepPartial').keepPartial);
}

// The figure's file (BMP format 0, PNG 1), the partial picture's when the drawing stops, and the
// stop's error name or null.
function renderFile(format, params) {
  setFigure(params);
  const outcome = core._gratings_render(format, 1);
  const pointer = core._gratings_file();
  const size = core._gratings_file_size();
  return { file: core.HEAPU8.slice(pointer, pointer + size), stop: DRAWING_ERRORS[outcome] ?? null };
}

function render(format, params, options) {
  const keepPartial = keepPartialOf(options);
  const { file, stop } = renderFile(format, params);
  if (stop !== null && !keepPartial) throw new FigureError(stop, message(), file);
  return file;
}

/**
 * The reference figures (the table gratings-render --self-test draws) drawn here, each BMP
 * file's SHA-256 and each drawing's error held against what the reference unit recorded:
 * `{ figures, differ, ok }`, `differ` naming the figures that do not agree. Asynchronous, for
 * the digests of the Web Crypto API (globalThis.crypto, in Node and in browsers).
 */
export async function selfTest() {
  const rows = cString(core._gratings_reference_figures()).split('\n').filter((row) => row);
  const differ = [];
  for (const row of rows) {
    const [name, , keep, stop, digest, ...texts] = row.split('\t');
    const params = Object.fromEntries(PARAMETERS.map((p) => [p.name, texts[p.row]]));
    const { file, stop: found } = renderFile(0, params);
    // A stopped drawing has a file only with --keep-partial, as gratings-render writes it.
    const hash = found !== null && keep !== '1' ? ''
      : Array.from(new Uint8Array(await globalThis.crypto.subtle.digest('SHA-256', file)),
        (b) => b.toString(16).padStart(2, '0')).join('');
    if ((found ?? '') !== stop || hash !== digest) differ.push(name);
  }
  return { figures: rows.length, differ, ok: differ.length === 0 };
}

/**
 * The 750,054-byte BMP file gratings-render writes for the same texts. A drawing error throws
 * FigureError (gratings-render writes nothing), unless `{ keepPartial: true }` asks for the
 * partial picture's file, as gratings-render --keep-partial writes it.
 */
export function bmp(params, options) {
  return render(0, params, options);
}

/**
 * A PNG file with the same pixels and the same two texts (Software, gratings-parameters) as
 * gratings-render's PNG file; its compressed bytes differ. Errors as bmp().
 */
export function png(params, options) {
  return render(1, params, options);
}
