// The package's jsPsych plugin (gratings/jspsych) with jsPsych 8 from npm, in headless Chromium:
// the example (examples/jspsych/) and a trial page of the tests' own (fixtures/). The figure on
// the screen is gratings-render's file for the same texts, each figure pixel a whole square of
// device pixels, at device-pixel ratios whole and not, emulated and a screen's own; the canvas is centred under any prompt; the data hold the nine texts, the
// package's version, the key and the response time.
import assert from 'node:assert/strict';
import {readFileSync} from 'node:fs';
import {join} from 'node:path';
import {after, before, describe, it} from 'node:test';

import {figure} from '../../examples/jspsych/figure.js';
import {bmpPixels, findFigureOnScreen, kWait, launchBrowser, render, root, serveFolder}
  from './support.mjs';

let browser;
let server;
before(async () => {
  browser = await launchBrowser();
  server = await serveFolder(root);
});
after(async () => {
  await browser?.close();
  await server?.close();
});

const kVersion = JSON.parse(readFileSync(join(root, 'web/package.json'), 'utf8')).version;

// The plugin's names of the nine texts, the package's keys, and the texts of a figure not given.
const kTexts = {
  pattern: 'pattern', inset_low: 'insetLow', inset_high: 'insetHigh',
  surround_low: 'surroundLow', surround_high: 'surroundHigh', inset_period: 'insetPeriod',
  surround_period: 'surroundPeriod', radius: 'radius', background: 'background',
};
const kDefaultTexts = {
  pattern: 'vertical', inset_low: '0', inset_high: '255', surround_low: '0',
  surround_high: '255', inset_period: '4', surround_period: '32', radius: '100',
  background: '255',
};

// The renderer's texts for the plugin's parameters.
function renderParams(parameters) {
  const params = {};
  for (const [name, key] of Object.entries(kTexts)) {
    if (parameters[name] !== undefined) params[key] = String(parameters[name]);
  }
  return params;
}

// Device-pixel ratios: emulated ones, which DevTools' device mode gives too, and a screen's own,
// in a browser of their own. Under emulation Chromium resamples a canvas at some ratios that
// a screen of that ratio shows exactly (1.333, 2.25, 3.5 among them; docs/web.md), so those
// are tested as a screen's.
const kEmulatedRatios = [1, 1.25, 1.5, 2];
const kScreenRatios = [1.333, 2.25, 3.5];

// A new page at `ratio`; its `close()` closes the browser of its own, if any.
async function openPage(url, ratio) {
  const own = kScreenRatios.includes(ratio) ? await launchBrowser({deviceScaleFactor: ratio})
                                            : null;
  const page = await (own ?? browser).newPage();
  page.problems = [];
  page.on('pageerror', (error) => page.problems.push(error.message));
  if (own === null) await page.setViewport({width: 900, height: 760, deviceScaleFactor: ratio});
  else page.on('close', () => own.close());
  await page.goto(url);
  assert.ok(Math.abs(await page.evaluate(() => window.devicePixelRatio) - ratio) < 1e-6);
  return page;
}

// The figure for `parameters` is on the screen exactly, and the canvas is centred on jsPsych's
// content: within 4 page pixels, the most the fitting to device pixels moves it at the ratios
// tested (page/device-pixels.js moves it right and down to the next place where its corner
// falls on device pixels).
async function checkFigureShown(page, parameters) {
  const expected = render(renderParams(parameters));
  assert.equal(expected.status, 0, expected.line);
  const found = await findFigureOnScreen(page, '#gratings-figure', bmpPixels(expected.bytes));
  assert.ok(found.place !== null, `no place shows the figure exactly:\n${found.tried.join('\n')}`);
  const offCentre = await page.$eval('#gratings-figure', (canvas) => {
    const shown = canvas.getBoundingClientRect();
    const content = document.querySelector('.jspsych-content').getBoundingClientRect();
    return (shown.left + shown.right) / 2 - (content.left + content.right) / 2;
  });
  assert.ok(Math.abs(offCentre) < 4, `the canvas is ${offCentre} page pixels off the centre`);
}

describe('the jsPsych example', () => {
  for (const ratio of [...kEmulatedRatios, ...kScreenRatios]) {
    it(`shows the exact figure, centred, at a device-pixel ratio of ${ratio}, and records ` +
       'the texts, the version and the key', async () => {
      const page = await openPage(`${server.origin}/examples/jspsych/index.html`, ratio);
      try {
        await page.waitForSelector('#gratings-figure', {timeout: kWait});
        await checkFigureShown(page, figure);

        await page.keyboard.press('KeyF');
        await page.waitForSelector('#jspsych-data-display', {timeout: kWait});
        const data = JSON.parse(await page.$eval('#jspsych-data-display', (e) => e.textContent));
        assert.equal(data.length, 1);
        assert.equal(data[0].response, 'f');
        assert.ok(data[0].rt > 0, `rt ${data[0].rt}`);
        assert.equal(data[0].gratings_version, kVersion);
        assert.equal(data[0].figure_error, null);
        for (const name of Object.keys(kTexts)) {
          assert.equal(data[0][name], figure[name] ?? kDefaultTexts[name], name);
        }
        assert.deepEqual(page.problems, []);
      } finally {
        await page.close();
      }
    });
  }
});

describe('the plugin', () => {
  async function withTrialPage(body, ratio = 1) {
    const page = await openPage(`${server.origin}/tests/browser/fixtures/plugin-trial.html`,
                                ratio);
    try {
      await page.waitForFunction(() => window.runTrial !== undefined, {timeout: kWait});
      await body(page);
      assert.deepEqual(page.problems, []);
    } finally {
      await page.close();
    }
  }

  // Starts a trial; resolves to a promise of its data (kept in the page).
  async function startTrial(page, parameters) {
    await page.evaluate((p) => {
      window.trialData = window.runTrial(p).catch((error) => ({thrown: error.name,
                                                             message: error.message}));
    }, parameters);
  }
  const trialData = (page) => page.evaluate(() => window.trialData);

  it('describes its parameters and data with jsPsych 8\'s own parameter types', async () => {
    await withTrialPage(async (page) => {
      const mismatches = await page.evaluate(() => {
        const {ParameterType} = window.jsPsychModule;
        const {parameters, data} = window.GratingsPlugin.info;
        const expected = {
          parameters: {pattern: 'STRING', radius: 'STRING', inset_period: 'STRING',
                       background: 'STRING', choices: 'KEYS', prompt: 'HTML_STRING',
                       trial_duration: 'INT', response_ends_trial: 'BOOL'},
          data: {radius: 'STRING', gratings_version: 'STRING', response: 'STRING', rt: 'INT'},
        };
        const wrong = [];
        for (const [part, types] of Object.entries(expected)) {
          const described = part === 'data' ? data : parameters;
          for (const [name, type] of Object.entries(types)) {
            if (described[name]?.type !== ParameterType[type]) wrong.push(`${part}.${name}`);
          }
        }
        return wrong;
      });
      assert.deepEqual(mismatches, []);
    });
  });

  // The prompt below the figure, narrower and wider than the figure.
  for (const width of [120, 860]) {
    for (const ratio of [1.25, 2.25]) {
      it(`keeps the figure exact and centred under a prompt ${width} pixels wide ` +
         `(ratio ${ratio})`, async () => {
        const parameters = {pattern: 'horizontal', radius: '$80', inset_period: '5',
                            background: 200,
                            prompt: `<p style="width:${width}px; margin:0">press a key</p>`,
                            choices: ['a']};
        await withTrialPage(async (page) => {
          await startTrial(page, parameters);
          await page.waitForSelector('#gratings-figure', {timeout: kWait});
          await checkFigureShown(page, parameters);
          await page.keyboard.press('KeyA');
          const data = await trialData(page);
          assert.equal(data.response, 'a');
          assert.equal(data.radius, '$80');
          assert.equal(data.background, '200');
        }, ratio);
      });
    }
  }

  it('ends at trial_duration with no response, and ignores keys not among the choices',
     async () => {
       await withTrialPage(async (page) => {
         await startTrial(page, {choices: ['j'], trial_duration: 400});
         await page.waitForSelector('#gratings-figure', {timeout: kWait});
         await page.keyboard.press('KeyF');
         const data = await trialData(page);
         assert.equal(data.response, null);
         assert.equal(data.rt, null);
         assert.deepEqual(Object.fromEntries(Object.keys(kTexts).map((n) => [n, data[n]])),
                          kDefaultTexts);
       });
     });

  it('stops with the package\'s ConvertError for a text that does not convert, showing nothing',
     async () => {
       await withTrialPage(async (page) => {
         await startTrial(page, {radius: '1.5'});
         const data = await trialData(page);
         const native = render({radius: '1.5'});
         assert.deepEqual(data, {thrown: 'ConvertError', message: native.line});
         assert.equal(await page.$('#gratings-figure'), null);
       });
     });

  it('shows a figure stopped by a period of 0 as painted, and names the error', async () => {
    await withTrialPage(async (page) => {
      await startTrial(page, {surround_period: '0', choices: ['k']});
      await page.waitForSelector('#gratings-figure', {timeout: kWait});
      const expected = render({surroundPeriod: '0'}, {keepPartial: true});
      const found = await findFigureOnScreen(page, '#gratings-figure',
                                             bmpPixels(expected.bytes));
      assert.ok(found.place !== null, found.tried.join('\n'));
      await page.keyboard.press('KeyK');
      const data = await trialData(page);
      assert.equal(data.figure_error, 'EInvalidOp');
      assert.equal(data.surround_period, '0');
    });
  });
});
