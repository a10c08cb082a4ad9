// The package as a user gets it: `npm pack` makes the tarball (with the licence it declares),
// which installs into an empty folder with no network (the package has no dependencies), and
// an ES module script and a CommonJS one there import it by name and draw the renderer's figure.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { render, root } from './support.js';

function run(command, args, cwd, env = {}) {
  const result = spawnSync(command, args, { cwd, env: { ...process.env, ...env }, encoding: 'utf8' });
  assert.equal(result.status, 0, `${command} ${args.join(' ')}:\n${result.stdout}\n${result.stderr}`);
  return result.stdout;
}

test('the packed tarball installs offline into an empty folder and draws', (t) => {
  const work = mkdtempSync(path.join(tmpdir(), 'gratings-package-'));
  t.after(() => rmSync(work, { recursive: true, force: true }));
  // An npm cache of its own: nothing can come from a cache filled by earlier work.
  const npmEnv = { npm_config_cache: path.join(work, 'cache'), npm_config_update_notifier: 'false' };

  const packed = JSON.parse(run('npm', ['pack', '--json', '--pack-destination', work],
    path.join(root, 'web'), npmEnv));
  const files = packed[0].files.map((f) => f.path).sort();
  assert.deepEqual(files,
    ['LICENSE', 'README.md', 'dist/gratings-core.mjs', 'index.d.ts', 'index.js', 'jspsych.d.ts',
      'jspsych.js', 'package.json', 'page/device-pixels.js']);

  const user = path.join(work, 'user');
  run('mkdir', [user], work);
  writeFileSync(path.join(user, 'package.json'), JSON.stringify({ name: 'user', private: true, type: 'module' }));
  run('npm', ['install', '--offline', '--no-audit', '--no-fund', path.join(work, packed[0].filename)],
    user, npmEnv);
  const lock = JSON.parse(readFileSync(path.join(user, 'package-lock.json'), 'utf8'));
  assert.deepEqual(Object.keys(lock.packages).sort(), ['', 'node_modules/gratings']);

  writeFileSync(path.join(user, 'use.js'), `
import { createHash } from 'node:crypto';
import { draw, bmp, version } from 'gratings';
import GratingsPlugin from 'gratings/jspsych';
const picture = draw({ pattern: 'plaid', radius: 150 });
console.log(JSON.stringify({
  version, width: picture.width, height: picture.height, error: picture.error,
  plugin: [GratingsPlugin.info.name, GratingsPlugin.info.version, GratingsPlugin.info.parameters.inset_period.default],
  bmp: createHash('sha256').update(bmp({ pattern: 'plaid', radius: '150' })).digest('hex'),
}));
`);
  assert.equal(readFileSync(path.join(user, 'node_modules/gratings/LICENSE'), 'utf8'),
    readFileSync(path.join(root, 'LICENSE'), 'utf8'));
  const out = JSON.parse(run(process.execPath, ['use.js'], user));
  const native = render({ pattern: 'plaid', radius: 150 }, 'bmp').file;
  const version = JSON.parse(readFileSync(path.join(root, 'web/package.json'), 'utf8')).version;
  assert.deepEqual(out, {
    version,
    width: 500, height: 500, error: null, plugin: ['gratings', version, '4'],
    bmp: createHash('sha256').update(native).digest('hex'),
  });

  // CommonJS cannot require() the package (an ES module with a top-level await): the README's
  // way in, import(), works from a CommonJS script.
  writeFileSync(path.join(user, 'use.cjs'), `
const { createHash } = require('node:crypto');
import('gratings').then(({ bmp }) => {
  console.log(createHash('sha256').update(bmp({ pattern: 'plaid', radius: '150' })).digest('hex'));
});
`);
  assert.equal(run(process.execPath, ['use.cjs'], user).trim(), out.bmp);
});
