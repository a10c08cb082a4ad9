// Texts long enough to make the WebAssembly memory grow. Growing detaches the memory's old
// buffer, so a view taken before the growing call and used after it fails with a TypeError
// about a detached ArrayBuffer. This file's first call is such a text, as a fresh import's
// first call would be (each test file runs in a process of its own): it must be the window's
// ConvertError, and the figures after it the renderer's. Each later call uses a longer text,
// so that each of convert(), bmp() and png() meets a growth of its own.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { bmp, convert, draw, png, ConvertError } from '../index.js';
import { bmpPixels, firstDifference, render } from './support.js';

// The window's message for `text`, from the renderer's message for a short text of the same
// kind (a command line cannot carry millions of characters).
function messageFor(text) {
  const native = render({ radius: 'q' }, 'bmp');
  assert.equal(native.status, 2, native.error);
  assert.ok(native.error.includes("'q'"), native.error);
  return native.error.replace("'q'", `'${text}'`);
}

test('texts that grow the memory are ConvertError, and the figures after them exact', () => {
  const calls = [
    [draw, 12_000_000], [convert, 24_000_000], [bmp, 48_000_000], [png, 96_000_000],
  ];
  for (const [call, length] of calls) {
    const text = 'q'.repeat(length);
    let thrown;
    try {
      if (call === convert) convert(text);
      else call({ radius: text });
    } catch (error) {
      thrown = error;
    }
    assert.ok(thrown instanceof ConvertError, `${call.name}: ${thrown}`);
    assert.equal(thrown.parameter, call === convert ? undefined : 'radius');
    assert.ok(thrown.message === messageFor(text),
      `${call.name}: the message is not the window's (${thrown.message.length} characters)`);
  }

  const params = { pattern: 'plaid', radius: '150', insetPeriod: '7' };
  const native = render(params, 'bmp');
  assert.equal(native.status, 0, native.error);
  assert.equal(firstDifference(bmp(params), native.file), null);
  assert.equal(firstDifference(draw(params).data, bmpPixels(native.file)), null);
});

test('a long text that converts, after leading blanks, gives its figure', () => {
  const text = ' '.repeat(20_000_000) + '150';
  assert.equal(convert(text), 150);
  const native = render({ radius: '150' }, 'bmp');
  assert.equal(firstDifference(bmp({ radius: text }), native.file), null);
});
