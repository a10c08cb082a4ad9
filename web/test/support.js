// What the package's tests share: running the native gratings-render on the same texts, and
// reading its BMP and PNG files back to pixels and texts without any package but Node's own.
import { spawnSync } from 'node:child_process';
import { inflateSync } from 'node:zlib';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
// The native renderer of the main build (scripts/test.sh builds it before these tests).
export const renderer = process.env.GRATINGS_RENDER ?? path.join(root, 'build/gratings-render');

// The renderer's pattern words by number, as the window's pattern group orders them.
const PATTERN_WORDS = ['plaid', 'vertical', 'horizontal'];

// The renderer's options for a params object: each key as its option, each value as the text
// a window field would hold (a number in decimal; a pattern number as its word).
export function optionsFor(params) {
  return Object.entries(params).map(([key, value]) => {
    const option = key.replace(/[A-Z]/g, (c) => '-' + c.toLowerCase());
    const text = key === 'pattern' && typeof value === 'number' ? PATTERN_WORDS[value] : String(value);
    return `--${option}=${text}`;
  });
}

// gratings-render's run for `params`: its exit status, the file it wrote to standard output
// and its error line without the program's name.
export function render(params, format, ...extra) {
  const run = spawnSync(renderer, [...optionsFor(params), ...extra, `--format=${format}`, '-o', '-'],
    { maxBuffer: 16 << 20 });
  if (run.error) throw run.error;
  const line = run.stderr.toString('utf8').trimEnd();
  return {
    status: run.status,
    file: new Uint8Array(run.stdout),
    error: line === '' ? null : line.replace(/^gratings-render: /, ''),
  };
}

// A 24-bit BMP file's pixels as RGBA rows top to bottom (alpha 255).
export function bmpPixels(file) {
  const view = new DataView(file.buffer, file.byteOffset, file.byteLength);
  const offset = view.getUint32(10, true);
  const width = view.getInt32(18, true);
  const height = view.getInt32(22, true);
  const rowBytes = Math.ceil((width * 3) / 4) * 4;
  const rgba = new Uint8ClampedArray(width * Math.abs(height) * 4);
  for (let y = 0; y < Math.abs(height); ++y) {
    const fileRow = height > 0 ? Math.abs(height) - 1 - y : y;  // positive height: bottom up
    for (let x = 0; x < width; ++x) {
      const at = offset + fileRow * rowBytes + x * 3;
      const to = (y * width + x) * 4;
      rgba[to] = file[at + 2];
      rgba[to + 1] = file[at + 1];
      rgba[to + 2] = file[at];
      rgba[to + 3] = 255;
    }
  }
  return rgba;
}

// A PNG file's chunks, its tEXt texts and its pixels as RGBA (8-bit grey or true colour,
// not interlaced, with any of the five row filters), the image data inflated by Node's zlib.
export function readPng(file) {
  const bytes = Buffer.from(file);
  const signature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  if (!bytes.subarray(0, 8).equals(signature)) throw new Error('not a PNG file');
  const chunks = [];
  const texts = {};
  const data = [];
  let header;
  for (let at = 8; at < bytes.length;) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    chunks.push(type);
    if (type === 'IHDR') header = body;
    if (type === 'IDAT') data.push(body);
    if (type === 'tEXt') {
      const nul = body.indexOf(0);
      texts[body.toString('latin1', 0, nul)] = body.toString('latin1', nul + 1);
    }
    at += 12 + length;
  }
  const width = header.readUInt32BE(0);
  const height = header.readUInt32BE(4);
  if (header[8] !== 8 || header[12] !== 0) throw new Error('not an 8-bit, non-interlaced PNG');
  const channels = { 0: 1, 2: 3 }[header[9]];
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const rows = [];
  let previous = new Uint8Array(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = Uint8Array.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? line[i - channels] : 0;
      const b = previous[i];
      const c = i >= channels ? previous[i - channels] : 0;
      const p = a + b - c;
      const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const predictor = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
      line[i] = (line[i] + predictor) & 0xff;
    }
    rows.push(line);
    previous = line;
  }
  const rgba = new Uint8ClampedArray(width * height * 4);
  rows.forEach((line, y) => {
    for (let x = 0; x < width; ++x) {
      const to = (y * width + x) * 4;
      for (let k = 0; k < 3; ++k) rgba[to + k] = line[x * channels + (channels === 1 ? 0 : k)];
      rgba[to + 3] = 255;
    }
  });
  return { chunks, texts, pixels: rgba };
}

// Where two pixel arrays first differ, for a message that helps; null when they are equal.
export function firstDifference(a, b) {
  if (a.length !== b.length) return `lengths ${a.length} and ${b.length}`;
  for (let i = 0; i < a.length; ++i) {
    if (a[i] !== b[i]) {
      const pixel = i >> 2;
      return `pixel (${pixel % 500}, ${Math.floor(pixel / 500)}) channel ${i & 3}: ${a[i]} and ${b[i]}`;
    }
  }
  return null;
}
