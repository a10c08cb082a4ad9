// Every figure of the table, made by the package and by the native gratings-render of the
// main build from the same texts: the BMP bytes are equal, draw()'s pixels are the BMP's, and
// the PNG files hold the same pixels and texts; a drawing error is the renderer's, with the
// partial picture the renderer's --keep-partial writes. draw() into a given array paints the
// same pixels.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { bmp, draw, png, FigureError } from '../index.js';
import { bmpPixels, firstDifference, optionsFor, readPng, render, renderer } from './support.js';

const FIGURES = [
  // The three patterns with the window's defaults, by word and by number.
  { params: {} },
  { params: { pattern: 'plaid' } },
  { params: { pattern: 'horizontal' } },
  { params: { pattern: 0, radius: 150 } },
  { params: { pattern: 2, insetPeriod: 8 } },
  // Levels that fall halfway between two grey levels (a sine of 0 at every other column).
  { params: { insetPeriod: 2, surroundPeriod: 4 } },
  { params: { pattern: 'plaid', insetLow: 0, insetHigh: 1, surroundLow: 100, surroundHigh: 101 } },
  { params: { insetPeriod: 3, surroundPeriod: 7, radius: 249 } },
  { params: { radius: 250, insetPeriod: 6 } },
  { params: { radius: 0 } },
  { params: { radius: -1 } },
  // Extreme 32-bit values, and levels outside 0 to 255 (colours, a true-colour PNG).
  { params: { radius: 2147483647 } },
  { params: { radius: -2147483648, pattern: 'plaid' } },
  { params: { insetPeriod: -2147483648, surroundPeriod: 2147483647 } },
  { params: { insetLow: -2147483648, insetHigh: 2147483647, pattern: 'horizontal' } },
  { params: { background: -1, radius: 40, surroundHigh: 300 } },
  { params: { surroundLow: 65793, surroundHigh: 16777215, pattern: 'plaid' } },
  // Texts as a window field holds them: hexadecimal, signs, leading blanks and zeros.
  { params: { background: '$FF', insetPeriod: '0x10' } },
  { params: { radius: '  +0150', surroundPeriod: 'x20', insetLow: '-0' } },
  { params: { radius: '$7FFFFFFF', insetPeriod: '$FFFFFFFF', pattern: 'plaid' } },
  { params: { surroundHigh: '0XfF', insetHigh: 'X80', background: '00000000000000000000128' } },
  // Drawing errors: a period of 0 stops the drawing part-way.
  { params: { insetPeriod: 0 }, error: 'EZeroDivide' },
  { params: { insetPeriod: '0x0', pattern: 'horizontal', radius: 30 }, error: 'EZeroDivide' },
  { params: { surroundPeriod: 0 }, error: 'EInvalidOp' },
  { params: { surroundPeriod: 0, pattern: 'plaid' }, error: 'EInvalidOp' },
  { params: { insetPeriod: 0, surroundPeriod: 0 }, error: 'EInvalidOp' },
  { params: { insetPeriod: 0, radius: -5 } },
  // The same in colour (levels outside 0 to 255), which is drawn at three bytes a pixel.
  { params: { insetPeriod: 0, background: 300 }, error: 'EZeroDivide' },
  { params: { surroundPeriod: 0, surroundHigh: 256, pattern: 'plaid' }, error: 'EInvalidOp' },
];

// The array every figure is also drawn into with { out }, filled with other bytes first, so a
// pixel left unpainted shows.
const reused = new Uint8ClampedArray(500 * 500 * 4);

function assertSameBytes(actual, expected, what) {
  const difference = firstDifference(actual, expected);
  assert.equal(difference, null, `${what} differ: ${difference}`);
}

for (const { params, error } of FIGURES) {
  test(`figure ${JSON.stringify(params)}`, () => {
    const native = render(params, 'bmp');
    const drawn = draw(params);
    assert.equal(drawn.width, 500);
    assert.equal(drawn.height, 500);
    assert.ok(drawn.data instanceof Uint8ClampedArray);
    let picture;  // the renderer's BMP of the picture drawn, partial or whole
    if (error === undefined) {
      assert.equal(native.status, 0, native.error);
      assert.equal(drawn.error, null);
      assertSameBytes(bmp(params), native.file, 'bmp() and the renderer\'s BMP file');
      picture = native.file;
    } else {
      assert.equal(native.status, 1);
      assert.equal(native.file.length, 0);
      assert.deepEqual(drawn.error, { name: error, message: native.error });
      picture = render(params, 'bmp', '--keep-partial').file;
      assert.throws(() => bmp(params), (e) => {
        assert.ok(e instanceof FigureError);
        assert.equal(e.name, error);
        assert.equal(e.message, native.error);
        assertSameBytes(e.picture, picture, 'the error\'s picture and --keep-partial\'s file');
        return true;
      });
      assertSameBytes(bmp(params, { keepPartial: true }), picture, 'bmp() kept partial');
      assert.throws(() => png(params), FigureError);
    }
    assert.equal(picture.length, 750054);
    assertSameBytes(drawn.data, bmpPixels(picture), 'draw() and the BMP\'s pixels');
    reused.fill(0x5A);
    const into = draw(params, { out: reused });
    assert.equal(into.data, reused);
    assert.deepEqual(into.error, drawn.error);
    assertSameBytes(reused, drawn.data, 'draw() into an array and draw()');

    const mine = readPng(png(params, { keepPartial: true }));
    const theirs = readPng(render(params, 'png', '--keep-partial').file);
    assert.deepEqual(mine.chunks, theirs.chunks);
    assert.deepEqual(mine.texts, theirs.texts);
    assertSameBytes(mine.pixels, theirs.pixels, 'the two PNG files\' pixels');
    assertSameBytes(mine.pixels, drawn.data, 'the PNG\'s pixels and draw()\'s');
  });
}

// Many sines at once: every inset and surround period from 1 to 48 with levels whose halfway
// values need the exact sine, made by the renderer as one set and compared byte for byte.
test('a set of 96 periods is the renderer\'s, byte for byte', (t) => {
  const folder = mkdtempSync(path.join(tmpdir(), 'gratings-periods-'));
  t.after(() => rmSync(folder, { recursive: true, force: true }));
  const fixed = { pattern: 'plaid', insetLow: 3, insetHigh: 250, surroundLow: 17, surroundHigh: 200 };
  for (const [key, option] of [['insetPeriod', '--inset-period'], ['surroundPeriod', '--surround-period']]) {
    const run = spawnSync(renderer, [...optionsFor(fixed), `${option}=1:48:1`, '-o',
      path.join(folder, `${key}-{${option.slice(2)}}.bmp`)]);
    assert.equal(run.status, 0, run.stderr.toString());
    for (let period = 1; period <= 48; ++period) {
      const expected = readFileSync(path.join(folder, `${key}-${period}.bmp`));
      assertSameBytes(bmp({ ...fixed, [key]: period }), expected, `${key} ${period}`);
    }
  }
});
