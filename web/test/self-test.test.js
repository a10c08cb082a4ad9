// selfTest(): the reference figures drawn by the WebAssembly core agree with the reference
// unit's digests, the table is gratings-render's, and draw() says no level of an ordinary
// figure is uncertain.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';

import { draw, selfTest } from '../index.js';
import { renderer } from './support.js';

test('every reference figure agrees with the reference unit', async () => {
  const result = await selfTest();
  assert.deepEqual(result.differ, []);
  assert.equal(result.ok, true);
  const listed = spawnSync(renderer, ['--reference-figures'], { encoding: 'utf8' });
  assert.equal(listed.status, 0, listed.stderr);
  assert.equal(result.figures, listed.stdout.split('\n').filter((line) => line).length);
  assert.ok(result.figures > 60);
});

test('the figures the sine\'s last bit decides are drawn with no note', () => {
  for (const params of [{}, { pattern: 'plaid' },
    { surroundHigh: 206071512, surroundPeriod: 719 },
    { pattern: 'plaid', surroundHigh: 174627153, surroundPeriod: 1061 }]) {
    assert.equal(draw(params).sineUncertain, false, JSON.stringify(params));
  }
});
