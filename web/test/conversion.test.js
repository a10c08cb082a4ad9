// How the package takes its parameters: texts converted as the window converts its fields,
// with the messages the renderer prints for the same texts; numbers, unknown keys and wrong
// types checked as JavaScript users expect; the defaults and the version the program's.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { inspect } from 'node:util';
import { runInNewContext } from 'node:vm';

import { bmp, convert, draw, png, defaults, version, ConvertError, FigureError } from '../index.js';
import { firstDifference, render, renderer } from './support.js';

const GOOD_TEXTS = ['0', '-2147483648', '2147483647', '$80000000', '0x7fffffff', 'X1f', '  12',
  '+5', '-0', '007', '$000000000000FF'];
const BAD_TEXTS = ['', ' ', '-', '+', '$', '0x', 'x', '1 ', '1.5', '2147483648', '-2147483649',
  '$100000000', '-$1', '+0x1', '$-1', '１２', 'abc', '1e3', '0b101', 'ten', 'ファイル', "it's",
  '\u00a01', '12\u200b'];

test('a text that converts gives the renderer\'s figure for the same text', () => {
  for (const text of GOOD_TEXTS) {
    const native = render({ radius: text }, 'bmp');
    assert.equal(native.status, 0, `${text}: ${native.error}`);
    assert.equal(firstDifference(bmp({ radius: text }), native.file), null, text);
  }
});

test('convert() gives a field\'s value, or the renderer\'s message for a text that does not convert', () => {
  for (const text of GOOD_TEXTS) {
    const value = convert(text);
    assert.ok(Number.isInteger(value), text);
    assert.equal(firstDifference(bmp({ radius: value }), bmp({ radius: text })), null, text);
  }
  for (const text of BAD_TEXTS) {
    const native = render({ radius: text }, 'bmp');
    assert.throws(() => convert(text), (e) => {
      assert.ok(e instanceof ConvertError);
      assert.equal(e.message, native.error);
      assert.equal(e.parameter, undefined);
      return true;
    }, JSON.stringify(text));
  }
  assert.equal(convert('$FF'), 255);
  assert.equal(convert('$80000000'), -2147483648);
  assert.throws(() => convert(12), TypeError);
});

test('a text that does not convert throws ConvertError with the renderer\'s message', () => {
  for (const key of ['radius', 'background', 'insetLow', 'surroundPeriod']) {
    for (const text of BAD_TEXTS) {
      const native = render({ [key]: text }, 'bmp');
      assert.equal(native.status, 2, `${key}=${JSON.stringify(text)}`);
      for (const call of [draw, bmp, png]) {
        assert.throws(() => call({ [key]: text }), (e) => {
          assert.ok(e instanceof ConvertError);
          assert.ok(e instanceof Error);
          assert.equal(e.name, 'ConvertError');
          assert.equal(e.message, native.error);
          assert.equal(e.parameter, key);
          return true;
        }, `${call.name} ${key}=${JSON.stringify(text)}`);
      }
    }
  }
});

test('the pattern takes its words and their numbers; another word is the renderer\'s error', () => {
  ['plaid', 'vertical', 'horizontal'].forEach((word, number) => {
    const native = render({ pattern: word }, 'bmp').file;
    assert.equal(firstDifference(bmp({ pattern: word }), native), null, word);
    assert.equal(firstDifference(bmp({ pattern: number }), native), null, String(number));
  });
  for (const text of ['Plaid', ' plaid', 'plaid ', '1', '', 'diagonal']) {
    const native = render({ pattern: text }, 'bmp');
    assert.equal(native.status, 2);
    assert.throws(() => draw({ pattern: text }),
      (e) => e instanceof ConvertError && e.message === native.error && e.parameter === 'pattern');
  }
});

test('the first text that does not convert in the window\'s reading order is the one reported', () => {
  const params = { radius: 'r', background: 'b', insetLow: 'low', surroundPeriod: 'p' };
  const native = render(params, 'bmp');
  assert.throws(() => draw(params),
    (e) => e instanceof ConvertError && e.parameter === 'insetLow' && e.message === native.error);
});

test('numbers and objects that no field could hold are TypeError or RangeError', () => {
  const cases = [
    [{ radius: 1.5 }, RangeError], [{ radius: NaN }, RangeError], [{ radius: Infinity }, RangeError],
    [{ radius: -Infinity }, RangeError], [{ radius: 2147483648 }, RangeError],
    [{ background: -2147483649 }, RangeError], [{ pattern: 3 }, RangeError],
    [{ pattern: -1 }, RangeError], [{ pattern: 0.5 }, RangeError],
    [{ radius: null }, TypeError], [{ radius: true }, TypeError], [{ radius: 10n }, TypeError],
    [{ radius: {} }, TypeError], [{ radius: [1] }, TypeError], [{ colour: 1 }, TypeError],
    [{ inset_period: 4 }, TypeError], [{ 'inset-period': 4 }, TypeError],
    [null, TypeError], [5, TypeError], ['radius=5', TypeError], [[], TypeError],
    [new Map([['radius', 150]]), TypeError], [new Map(), TypeError], [new Set(['radius']), TypeError],
    [new WeakMap(), TypeError], [runInNewContext("new Map([['radius', 150]])"), TypeError],
  ];
  for (const [params, kind] of cases) {
    for (const call of [draw, bmp, png]) {
      assert.throws(() => call(params), (e) => e instanceof kind && !(e instanceof ConvertError),
        `${call.name}(${inspect(params)})`);
    }
  }
  for (const options of [null, 1, { keep: true }, { keepPartial: true, extra: 1 }]) {
    assert.throws(() => bmp({}, options), TypeError);
    assert.throws(() => png({}, options), TypeError);
  }
});

test('draw() paints into a given array only when the array and the texts are right', () => {
  const out = new Uint8ClampedArray(500 * 500 * 4).fill(7);
  const cases = [
    [null, TypeError], [1, TypeError], [{ into: out }, TypeError], [{ out, keepPartial: true }, TypeError],
    [{ out: null }, TypeError], [{ out: new Uint8Array(1000000) }, TypeError],
    [{ out: Array.from({ length: 1000000 }, () => 0) }, TypeError],
    [{ out: new Uint8ClampedArray(999999) }, RangeError],
    [{ out: new Uint8ClampedArray(1000004).subarray(4) }, undefined],
  ];
  for (const [options, kind] of cases) {
    if (kind === undefined) {
      assert.equal(draw({}, options).data, options.out, inspect(options));
    } else {
      assert.throws(() => draw({}, options), kind, inspect(options));
    }
  }
  // A text that does not convert, or a number no field could hold, leaves the array as it was.
  for (const [params, kind] of [[{ radius: 'r' }, ConvertError], [{ radius: 1.5 }, RangeError]]) {
    assert.throws(() => draw(params, { out }), kind);
    assert.ok(out.every((byte) => byte === 7), inspect(params));
  }
});

test('missing keys, undefined values and -0 take what the window would', () => {
  const native = render({}, 'bmp').file;
  for (const params of [undefined, {}, { radius: undefined }, defaults, { ...defaults }]) {
    assert.equal(firstDifference(bmp(params), native), null, JSON.stringify(params));
  }
  assert.equal(firstDifference(bmp({ insetLow: -0 }), native), null);
});

test('defaults are the window\'s initial values; version is the renderer\'s', () => {
  const help = spawnSync(renderer, ['--help']).stdout.toString().replace(/\s+/g, ' ');
  for (const [key, value] of Object.entries(defaults)) {
    const option = key.replace(/[A-Z]/g, (c) => '-' + c.toLowerCase());
    assert.match(help, new RegExp(`--${option}=\\S+ [^-]*?\\(default: ${value}\\)`), key);
  }
  assert.equal(Object.keys(defaults).length, 9);
  assert.ok(Object.isFrozen(defaults));
  assert.equal(typeof defaults.radius, 'number');
  assert.equal(spawnSync(renderer, ['--version']).stdout.toString().trim(), `gratings-render ${version}`);
});

test('a drawing error is the same object from draw, bmp and png', () => {
  const drawn = draw({ insetPeriod: 0 });
  for (const call of [bmp, png]) {
    assert.throws(() => call({ insetPeriod: 0 }), (e) =>
      e instanceof FigureError && e.name === drawn.error.name && e.message === drawn.error.message &&
      e.picture instanceof Uint8Array);
  }
  // keepPartial: false is the default's behaviour.
  assert.throws(() => bmp({ insetPeriod: 0 }, { keepPartial: false }), FigureError);
});
