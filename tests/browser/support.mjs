// What the browser tests and the benchmark share: Debian's Chromium started headless, a static
// server for the checkout, the renderer's files for a figure's texts, and pictures read from
// BMP and PNG bytes.
import {execFileSync} from 'node:child_process';
import {once} from 'node:events';
import {mkdtempSync, readFileSync, rmSync, statSync} from 'node:fs';
import {createServer} from 'node:http';
import {tmpdir} from 'node:os';
import {dirname, extname, join, normalize, resolve, sep} from 'node:path';
import {fileURLToPath, pathToFileURL} from 'node:url';
import {inflateSync} from 'node:zlib';

import puppeteer from 'puppeteer-core';

export const root = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');
export const kSide = 500;

// The build folder holding gratings-render: GRATINGS_BUILD_DIR, set by
// scripts/browser-test.sh, or build/ of this checkout.
export const buildDir = resolve(process.env.GRATINGS_BUILD_DIR || join(root, 'build'));

// The time a test waits for anything the page does before it fails.
export const kWait = 20000;

// `promise`, or a rejection with `message` once kWait has passed.
export function withinWait(promise, message) {
  let timer;
  const late = new Promise((resolve, reject) => {
    timer = setTimeout(() => reject(new Error(message)), kWait);
  });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

// Chromium, headless. Pages get their device-pixel ratio by emulation (page.setViewport), as
// DevTools' device mode gives it; or, with `deviceScaleFactor`, the browser has that ratio as
// its own, as a screen's scaling gives it, in a window of `width` x `height` page pixels (its
// pages are then not emulated: no setViewport).
export async function launchBrowser({deviceScaleFactor, width = 900, height = 760} = {}) {
  const screen = deviceScaleFactor === undefined ? []
      : [`--force-device-scale-factor=${deviceScaleFactor}`, `--window-size=${width},${height}`];
  return puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    defaultViewport: deviceScaleFactor === undefined ? undefined : null,
    // As root, Chromium runs only without its sandbox; the tests load only this checkout.
    args: ['--no-sandbox', '--disable-gpu', '--font-render-hinting=none', ...screen],
  });
}

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.wasm': 'application/wasm',
  '.svg': 'image/svg+xml',
};

// Serves the files under `folder` on a free port of 127.0.0.1; resolves to {origin, close}.
export async function serveFolder(folder) {
  const base = resolve(folder);
  const server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const file = normalize(join(base, path.endsWith('/') ? path + 'index.html' : path));
    let body = null;
    if (file === base || file.startsWith(base + sep)) {
      try {
        if (statSync(file).isFile()) body = readFileSync(file);
      } catch {
        body = null;
      }
    }
    if (body === null) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, {
      'Content-Type': kTypes[extname(file)] || 'application/octet-stream',
      'Cache-Control': 'no-store',
    });
    response.end(body);
  });
  server.listen(0, '127.0.0.1');
  await once(server, 'listening');
  return {
    origin: `http://127.0.0.1:${server.address().port}`,
    close: () => new Promise((done) => server.close(done)),
  };
}

// The URL of a file of the checkout, as a file: URL.
export function fileUrl(relative) {
  return pathToFileURL(join(root, relative)).href;
}

export function temporaryFolder() {
  const folder = mkdtempSync(join(tmpdir(), 'gratings-browser-'));
  return {folder, remove: () => rmSync(folder, {recursive: true, force: true})};
}

// The renderer's option for each key of the package's parameters.
const kOptions = {
  pattern: '--pattern', insetLow: '--inset-low', insetHigh: '--inset-high',
  surroundLow: '--surround-low', surroundHigh: '--surround-high',
  insetPeriod: '--inset-period', surroundPeriod: '--surround-period', radius: '--radius',
  background: '--background',
};

// What gratings-render gives for these texts: {status, bytes (the file written, or null),
// line (its error line without the program's name, or '')}; with keepPartial, the file of a
// figure stopped part-way too; with format 'png', the PNG file.
export function render(params, {keepPartial = false, format = 'bmp'} = {}) {
  const {folder, remove} = temporaryFolder();
  const out = join(folder, `figure.${format}`);
  const args = Object.entries(params).map(([key, text]) => `${kOptions[key]}=${text}`);
  if (keepPartial) args.push('--keep-partial');
  try {
    let status = 0;
    let stderr = '';
    try {
      execFileSync(join(buildDir, 'gratings-render'), [...args, '-o', out],
                   {stdio: ['ignore', 'ignore', 'pipe']});
    } catch (error) {
      if (error.status === null) throw error;  // not run, or ended by a signal
      status = error.status;
      stderr = error.stderr.toString('utf8');
    }
    let bytes = null;
    try {
      bytes = readFileSync(out);
    } catch {
      bytes = null;
    }
    const line = stderr.replace(/^gratings-render: /, '').replace(/\n$/, '');
    return {status, bytes, line};
  } finally {
    remove();
  }
}

// The red, green and blue of each pixel, rows top to bottom, of a 500 x 500 24-bit BMP file.
// (A figure's pixels are grey where its levels lie in 0 to 255, and not always beyond.)
export function bmpPixels(bytes) {
  if (bytes.length !== 750054 || bytes[0] !== 0x42 || bytes[1] !== 0x4d) {
    throw new Error(`not the figure's BMP file (${bytes.length} bytes)`);
  }
  const rgb = new Uint8Array(kSide * kSide * 3);
  for (let y = 0; y < kSide; ++y) {
    const row = 54 + (kSide - 1 - y) * kSide * 3;  // stored bottom-up, blue first
    for (let x = 0; x < kSide; ++x) {
      const p = row + 3 * x;
      rgb.set([bytes[p + 2], bytes[p + 1], bytes[p]], 3 * (y * kSide + x));
    }
  }
  return rgb;
}

// The tEXt chunks of a PNG file, keyword to text.
export function pngTexts(bytes) {
  const texts = {};
  for (let at = 8; at < bytes.length;) {
    const length = bytes.readUInt32BE(at);
    if (bytes.toString('latin1', at + 4, at + 8) === 'tEXt') {
      const body = bytes.subarray(at + 8, at + 8 + length);
      const zero = body.indexOf(0);
      texts[body.toString('latin1', 0, zero)] = body.toString('latin1', zero + 1);
    }
    at += 12 + length;
  }
  return texts;
}

// {width, height, channels, pixels} of an 8-bit, non-interlaced PNG file of grey, grey and
// alpha, RGB or RGBA pixels (what Chromium's screenshots and the package's files are).
export function decodePng(bytes) {
  const kChannels = {0: 1, 4: 2, 2: 3, 6: 4};
  let at = 8;
  let header = null;
  const data = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      header = {width: body.readUInt32BE(0), height: body.readUInt32BE(4), depth: body[8],
                colour: body[9], interlace: body[12]};
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const channels = kChannels[header.colour];
  if (header.depth !== 8 || header.interlace !== 0 || channels === undefined) {
    throw new Error(`PNG of a kind these tests do not read: ${JSON.stringify(header)}`);
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = header.width * channels;
  const pixels = new Uint8Array(stride * header.height);
  for (let y = 0; y < header.height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; ++i) {
      const left = i >= channels ? pixels[y * stride + i - channels] : 0;
      const up = y > 0 ? pixels[(y - 1) * stride + i] : 0;
      const upLeft = y > 0 && i >= channels ? pixels[(y - 1) * stride + i - channels] : 0;
      let predictor = 0;
      if (filter === 1) predictor = left;
      else if (filter === 2) predictor = up;
      else if (filter === 3) predictor = (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - upLeft;
        const pa = Math.abs(p - left);
        const pb = Math.abs(p - up);
        const pc = Math.abs(p - upLeft);
        predictor = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
      }
      pixels[y * stride + i] = (line[i] + predictor) & 0xff;
    }
  }
  return {width: header.width, height: header.height, channels, pixels};
}

// The pixels of a decoded PNG (decodePng's) as red, green and blue, and whether every pixel
// is opaque.
export function pngPixels({pixels, channels}) {
  const count = pixels.length / channels;
  const rgb = new Uint8Array(count * 3);
  let opaque = true;
  for (let i = 0; i < count; ++i) {
    const p = pixels.subarray(i * channels, (i + 1) * channels);
    rgb.set(channels >= 3 ? p.subarray(0, 3) : [p[0], p[0], p[0]], 3 * i);
    if ((channels === 2 || channels === 4) && p[channels - 1] !== 255) opaque = false;
  }
  return {rgb, opaque};
}

// The first pixel of `picture` (decodePng's) that is not the colour `rgb` (bmpPixels') gives
// the figure pixel it shows, when figure pixel (x, y) covers the k x k square of picture
// pixels at (left + k x, top + k y); null when there is none.
export function firstMismatch(picture, rgb, left, top, k) {
  const {width, channels, pixels} = picture;
  for (let y = 0; y < kSide * k; ++y) {
    for (let x = 0; x < kSide * k; ++x) {
      const p = ((top + y) * width + left + x) * channels;
      const f = 3 * (Math.floor(y / k) * kSide + Math.floor(x / k));
      const shown = [pixels[p], pixels[p + 1], pixels[p + 2]];
      const figure = [rgb[f], rgb[f + 1], rgb[f + 2]];
      if (shown.some((value, i) => value !== figure[i])) return {x, y, shown, figure};
    }
  }
  return null;
}

// The red, green and blue of RGBA pixels (the canvas's); throws at a pixel not opaque.
export function rgbaPixels(rgba) {
  const rgb = new Uint8Array(rgba.length / 4 * 3);
  for (let i = 0; i < rgba.length / 4; ++i) {
    if (rgba[4 * i + 3] !== 255) {
      throw new Error(`pixel ${i % kSide}, ${Math.floor(i / kSide)} is not opaque`);
    }
    rgb.set(rgba.subarray(4 * i, 4 * i + 3), 3 * i);
  }
  return rgb;
}

// The first pixel where two pictures (red, green, blue each) differ, as "(x, y): a vs b", or
// null.
export function firstDifference(a, b) {
  if (a.length !== b.length) return `lengths ${a.length} vs ${b.length}`;
  for (let i = 0; i < a.length; ++i) {
    if (a[i] !== b[i]) {
      const pixel = Math.floor(i / 3);
      const colour = (pictures) => pictures.subarray(3 * pixel, 3 * pixel + 3).join(' ');
      return `(${pixel % kSide}, ${Math.floor(pixel / kSide)}): ${colour(a)} vs ${colour(b)}`;
    }
  }
  return null;
}

// Where `page` shows the figure `rgb` (bmpPixels') exactly on the screen, each figure pixel a
// k x k square of device pixels (k the whole part of the device-pixel ratio, at least 1):
// {place: {left, top} in the screenshot's device pixels, tried: []}, or {place: null, tried}
// with what each place near the canvas's layout place showed in the last screenshot. The
// canvas is `selector`. Screenshots are taken until one shows it, for at most kWait: a page
// may move the canvas while it settles (fonts loading).
export async function findFigureOnScreen(page, selector, rgb) {
  const deadline = Date.now() + kWait;
  for (;;) {
    const found = await lookForFigure(page, selector, rgb);
    if (found.place !== null || Date.now() > deadline) return found;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

async function lookForFigure(page, selector, rgb) {
  const {left, top, ratio} = await page.$eval(selector, (canvas) => {
    const rect = canvas.getBoundingClientRect();
    return {left: rect.left, top: rect.top, ratio: window.devicePixelRatio};
  });
  const k = Math.max(1, Math.floor(ratio));
  const screenshot = decodePng(Buffer.from(await page.screenshot({type: 'png'})));
  // The one place within a device pixel of the layout place where the whole figure matches.
  const tried = [];
  for (const dy of [0, -1, 1]) {
    for (const dx of [0, -1, 1]) {
      const place = {left: Math.round(left * ratio) + dx, top: Math.round(top * ratio) + dy};
      const mismatch = firstMismatch(screenshot, rgb, place.left, place.top, k);
      if (mismatch === null) return {place, tried};
      tried.push(JSON.stringify({...place, ...mismatch}));
    }
  }
  return {place: null, tried};
}
