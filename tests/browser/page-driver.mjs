// Driving web/index.html as a person would: typing into fields, pressing keys, reading what
// the canvas and the error box show, and the files the page downloads.
import {readFileSync} from 'node:fs';
import {join} from 'node:path';

import {kWait, rgbaPixels, withinWait} from './support.mjs';

// The page's fields and the parameter each sets (null: read, then dropped).
export const kFieldParameter = {
  Edit7: 'insetLow', Edit8: 'insetHigh', Edit10: 'surroundLow', Edit11: 'surroundHigh',
  Edit9: 'insetPeriod', Edit12: 'surroundPeriod', Edit1: null, Edit3: null, Edit5: 'radius',
  Edit6: 'background', Edit2: null, Edit4: null,
};

// Opens the page at `url` in a new tab and waits for its first figure.
export async function openPage(browser, url,
                               {deviceScaleFactor = 1, width = 820, height = 540} = {}) {
  const page = await browser.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  await page.setViewport({width, height, deviceScaleFactor});
  await page.goto(url);
  try {
    await page.waitForSelector('#Form1[data-ready]', {timeout: kWait});
  } catch (error) {
    throw new Error(`the page did not draw its first figure: ${problems.join('; ') || error}`);
  }
  page.problems = problems;
  return page;
}

// Runs `body(page)` on the page at `url` opened as openPage opens it, and closes the page.
export async function withPage(browser, url, body, options = {}) {
  const page = await openPage(browser, url, options);
  try {
    return await body(page);
  } finally {
    await page.close();
  }
}

// "manual save": types `name` into the save dialog, chooses `type`, and saves.
export async function saveAs(page, name, type = 'bmp') {
  await page.click('#Button2');
  await page.waitForSelector('#SaveDialog1[open]');
  await page.keyboard.type(name);
  await page.select('#SaveDialog1-type', type);
  await page.click('#SaveDialog1-save');
}

// Replaces the text of a field as typed: select all, then the keys of `text`.
export async function typeInto(page, id, text) {
  await page.focus(`#${id}`);
  await page.keyboard.down('Control');
  await page.keyboard.press('KeyA');
  await page.keyboard.up('Control');
  await page.keyboard.press('Backspace');
  if (text !== '') await page.keyboard.type(text);
}

export async function figuresPainted(page) {
  return page.$eval('#Form1', (form) => Number(form.dataset.figures || 0));
}

// Presses `key` (with `modifiers` held) and waits until the page has painted one more figure.
export async function pressAndWaitForFigure(page, key, modifiers = []) {
  const before = await figuresPainted(page);
  for (const modifier of modifiers) await page.keyboard.down(modifier);
  await page.keyboard.press(key);
  for (const modifier of modifiers) await page.keyboard.up(modifier);
  await page.waitForFunction(
      (count) => Number(document.getElementById('Form1').dataset.figures) > count,
      {timeout: kWait}, before);
}

// The red, green and blue of the canvas's pixels, rows top to bottom.
export async function canvasPixels(page) {
  const encoded = await page.$eval('#figure', (canvas) => {
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let text = '';
    for (let i = 0; i < data.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
    }
    return btoa(text);
  });
  return rgbaPixels(new Uint8Array(Buffer.from(encoded, 'base64')));
}

// Waits for the error box; resolves to its text as shown, what its text element holds, and
// what selecting the whole text copies.
export async function errorBoxText(page) {
  await page.waitForSelector('#ErrorBox[open]', {timeout: kWait});
  return page.$eval('#ErrorBox-text', (element) => {
    const selection = document.getSelection();
    selection.selectAllChildren(element);
    const copied = selection.toString();
    selection.removeAllRanges();
    return {
      text: element.textContent,
      copied,
      elements: [...element.querySelectorAll('*')].map((child) => child.localName),
      isolated: [...element.querySelectorAll('bdi')].map((child) => child.textContent),
    };
  });
}

// Waits until the dialog `selector` has closed and the page has handled its closing (the focus
// given back): a key pressed before that could land where the focus was about to leave.
export async function waitForClosed(page, selector) {
  await page.waitForFunction((s) => {
    const dialog = document.querySelector(s);
    return !dialog.open && dialog.dataset.settled !== 'false';
  }, {timeout: kWait}, selector);
}

export async function activeId(page) {
  return page.evaluate(() => {
    const active = document.activeElement;
    return active.type === 'radio' ? `RadioGroup1:${active.value}` : active.id;
  });
}

// Lets the page's downloads go into `folder`, each under a name of its own; `next()` resolves
// to {name (the name the page gave), bytes} of the next completed download, in order.
export async function catchDownloads(browser, folder) {
  const session = await browser.target().createCDPSession();
  await session.send('Browser.setDownloadBehavior',
                     {behavior: 'allowAndName', downloadPath: folder, eventsEnabled: true});
  const names = new Map();
  const completed = [];
  const waiting = [];
  session.on('Browser.downloadWillBegin',
             (event) => names.set(event.guid, event.suggestedFilename));
  session.on('Browser.downloadProgress', (event) => {
    if (event.state !== 'completed' && event.state !== 'canceled') return;
    completed.push(event);
    while (waiting.length > 0 && completed.length > 0) waiting.shift()(completed.shift());
  });
  return {
    async next() {
      const event = completed.length > 0 ? completed.shift() : await withinWait(
          new Promise((resolve) => waiting.push(resolve)), 'no download completed');
      if (event.state === 'canceled') throw new Error('the download was cancelled');
      return {name: names.get(event.guid), bytes: readFileSync(join(folder, event.guid))};
    },
    // How many downloads have begun so far.
    begun: () => names.size,
  };
}
