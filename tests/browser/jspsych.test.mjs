// The jsPsych example (examples/jspsych/) served and run in headless Chromium: its trial shows
// the exact figure, gratings-render's file for the same texts, and records the key pressed.
import assert from 'node:assert/strict';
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

describe('the jsPsych example', () => {
  for (const ratio of [1, 1.5, 2]) {
    it(`shows the exact figure at a device-pixel ratio of ${ratio} and records the key`,
       async () => {
         const page = await browser.newPage();
         const problems = [];
         page.on('pageerror', (error) => problems.push(error.message));
         try {
           await page.setViewport({width: 900, height: 760, deviceScaleFactor: ratio});
           await page.goto(`${server.origin}/examples/jspsych/index.html`);
           await page.waitForSelector('#jspsych-canvas-stimulus', {timeout: kWait});
           const expected = render(figure);
           assert.equal(expected.status, 0, expected.line);
           const found = await findFigureOnScreen(page, '#jspsych-canvas-stimulus',
                                                  bmpPixels(expected.bytes));
           assert.ok(found.place !== null,
                     `no place shows the figure exactly:\n${found.tried.join('\n')}`);

           await page.keyboard.press('KeyF');
           await page.waitForSelector('#jspsych-data-display', {timeout: kWait});
           const data = JSON.parse(await page.$eval('#jspsych-data-display', (e) => e.textContent));
           assert.equal(data.length, 1);
           assert.equal(data[0].response, 'f');
           assert.ok(data[0].rt > 0);
           assert.deepEqual(data[0].figure, figure);
           assert.deepEqual(problems, []);
         } finally {
           await page.close();
         }
       });
  }
});
