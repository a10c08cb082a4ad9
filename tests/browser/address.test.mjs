// The web page's address names its figure: a link with the texts under the renderer's option
// names (index.html#pattern=plaid&radius=150&inset-period=%248) opens with those texts in the
// fields and that figure drawn, served and opened as a file; every figure drawn writes its nine
// texts into the address without adding to the history; a text in the address that does not
// convert shows the error box, the default figure staying. In headless Chromium, the figures
// against gratings-render's files for the same texts.
import assert from 'node:assert/strict';
import {after, before, describe, it} from 'node:test';

import {
  canvasPixels, errorBoxText, pressAndWaitForFigure, typeInto, waitForClosed, withPage,
} from './page-driver.mjs';
import {
  bmpPixels, fileUrl, firstDifference, kWait, launchBrowser, render, serveFolder,
} from './support.mjs';

let browser;
let server;
before(async () => {
  browser = await launchBrowser();
  server = await serveFolder(new URL('../..', import.meta.url).pathname);
});
after(async () => {
  await browser?.close();
  await server?.close();
});

const kPages = {
  served: () => `${server.origin}/web/index.html`,
  'opened as a file': () => fileUrl('web/index.html'),
};

// The renderer's option name of each field that feeds a parameter, and the package's key.
const kOptionField = {
  'inset-low': 'Edit7', 'inset-high': 'Edit8', 'surround-low': 'Edit10',
  'surround-high': 'Edit11', 'inset-period': 'Edit9', 'surround-period': 'Edit12',
  radius: 'Edit5', background: 'Edit6',
};
const camel = (option) => option.replace(/-([a-z])/g, (_, c) => c.toUpperCase());

// The address's fragment as option -> text, decoded.
function fragmentTexts(url) {
  const texts = {};
  for (const part of new URL(url).hash.slice(1).split('&')) {
    const equals = part.indexOf('=');
    texts[decodeURIComponent(part.slice(0, equals))] = decodeURIComponent(part.slice(equals + 1));
  }
  return texts;
}

async function fieldTexts(page) {
  const texts = {};
  for (const [option, id] of Object.entries(kOptionField)) {
    texts[option] = await page.$eval(`#${id}`, (field) => field.value);
  }
  texts.pattern = await page.$eval('#RadioGroup1 input:checked',
                                   (radio) => ['plaid', 'vertical', 'horizontal'][radio.value]);
  return texts;
}

// The renderer's picture for texts by option name.
function expectedPicture(texts) {
  const params = Object.fromEntries(Object.entries(texts).map(([o, t]) => [camel(o), t]));
  const expected = render(params);
  assert.equal(expected.status, 0, expected.line);
  return bmpPixels(expected.bytes);
}

// Links, the texts they give (the others keep the window's initial texts).
const kLinks = [
  {fragment: 'pattern=plaid&radius=150&inset-period=%248',
   texts: {pattern: 'plaid', radius: '150', 'inset-period': '$8'}},
  {fragment: 'background=%20%20200&surround-low=-40&surround-high=300&pattern=horizontal&' +
             'inset-high=0x%43%30&surround-period=%2B20&colour=red&radius',
   texts: {background: '  200', 'surround-low': '-40', 'surround-high': '300',
           pattern: 'horizontal', 'inset-high': '0xC0', 'surround-period': '+20'}},
];

for (const [where, url] of Object.entries(kPages)) {
  describe(`a link to the page ${where}`, () => {
    for (const link of kLinks) {
      it(`#${link.fragment} opens with its texts in the fields and its figure drawn`,
         async () => {
           await withPage(browser, `${url()}#${link.fragment}`, async (page) => {
             const initial = {
               'inset-low': '0', 'inset-high': '255', 'surround-low': '0',
               'surround-high': '255', 'inset-period': '4', 'surround-period': '32',
               radius: '100', background: '255', pattern: 'vertical',
             };
             const texts = {...initial, ...link.texts};
             assert.deepEqual(await fieldTexts(page), texts);
             assert.equal(firstDifference(await canvasPixels(page), expectedPicture(texts)), null);
             // The address now names the whole figure; names that are no option are gone.
             assert.deepEqual(fragmentTexts(page.url()), texts);
             assert.deepEqual(page.problems, []);
           });
         });
    }

    it('each figure drawn is named in the address, and the history does not grow', async () => {
      await withPage(browser, url(), async (page) => {
        const length = await page.evaluate(() => window.history.length);
        await typeInto(page, 'Edit5', '$A0');
        await typeInto(page, 'Edit12', ' +7');
        await page.focus('#Edit5');
        await pressAndWaitForFigure(page, 'Enter');
        await page.click('#RadioGroup1 input[value="0"]');
        await page.waitForFunction(() => window.location.hash.includes('pattern=plaid'),
                                   {timeout: kWait});
        const texts = fragmentTexts(page.url());
        assert.equal(texts.radius, '$A0');
        assert.equal(texts['surround-period'], ' +7');
        assert.equal(texts.pattern, 'plaid');
        assert.equal(await page.evaluate(() => window.history.length), length);
        // The address opens that figure again, in a new tab.
        await withPage(browser, page.url(), async (again) => {
          assert.deepEqual(await fieldTexts(again), texts);
          assert.equal(firstDifference(await canvasPixels(again), await canvasPixels(page)),
                       null);
        });
      });
    });
  });
}

describe('a link whose text does not convert', () => {
  const kBad = [
    {fragment: 'radius=1.5&pattern=plaid', params: {radius: '1.5'}},
    {fragment: 'inset-period=%E3%83%95%E3%82%A1%E3%82%A4%E3%83%AB', params: {insetPeriod: 'ファイル'}},
    {fragment: 'background=%', params: {background: '%'}},
    {fragment: 'pattern=diagonal&radius=150', params: {pattern: 'diagonal'}},
  ];
  for (const bad of kBad) {
    it(`#${bad.fragment} shows the error box, as typed, and the default figure stays`,
       async () => {
         const page = await browser.newPage();
         try {
           await page.goto(`${kPages.served()}#${bad.fragment}`);
           const shown = await errorBoxText(page);
           const expected = render(bad.params);
           assert.equal(expected.status, 2);
           assert.equal(shown.text.replace(/\.$/, ''), expected.line.replace(/\.$/, ''));
           await page.keyboard.press('Escape');
           await waitForClosed(page, '#ErrorBox');
           await page.waitForSelector('#Form1[data-ready]', {timeout: kWait});
           assert.equal(firstDifference(await canvasPixels(page), expectedPicture({})), null);
           // The address still names what was asked.
           assert.equal(new URL(page.url()).hash, `#${bad.fragment}`);
         } finally {
           await page.close();
         }
       });
  }
});
