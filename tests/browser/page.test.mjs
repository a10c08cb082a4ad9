// The web page in headless Chromium, served over HTTP and opened as a file: its figures against
// gratings-render's files for the same texts, its error box, its keys, its downloads, and its
// picture at several device-pixel ratios, read back from screenshots.
import assert from 'node:assert/strict';
import {cpSync} from 'node:fs';
import {join} from 'node:path';
import {pathToFileURL} from 'node:url';
import {after, before, describe, it} from 'node:test';

import {
  activeId, canvasPixels, catchDownloads, errorBoxText, figuresPainted, kFieldParameter,
  pressAndWaitForFigure, saveAs, typeInto, waitForClosed, withPage,
} from './page-driver.mjs';
import {
  bmpPixels, decodePng, fileUrl, findFigureOnScreen, firstDifference, kWait, launchBrowser,
  pngPixels, pngTexts, render, serveFolder, temporaryFolder, withinWait,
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

// The renderer's texts for the page's field texts and pattern.
function renderParams(fields, pattern) {
  const params = pattern === undefined ? {} : {pattern};
  for (const [id, text] of Object.entries(fields)) {
    if (kFieldParameter[id] !== null) params[kFieldParameter[id]] = text;
  }
  return params;
}

// Figures typed into the fields; the pattern chosen by a click on its item.
const kFigures = [
  {name: 'the figure at start', fields: {}},
  {name: 'plaid, radius 150', pattern: 'plaid', fields: {Edit5: '150'}},
  {name: 'horizontal, texts in hexadecimal and with leading blanks', pattern: 'horizontal',
   fields: {Edit9: '$6', Edit12: '0x10', Edit6: '  200', Edit8: 'xC0', Edit10: '0X1f'}},
  {name: 'a halfway inset period and a surround past the levels', pattern: 'plaid',
   fields: {Edit9: '7', Edit11: '300', Edit10: '-40'}},
  {name: 'extreme 32-bit texts', fields: {Edit5: '2147483647', Edit7: '-2147483648',
                                          Edit8: '$FFFFFFFF', Edit12: '$7FFFFFFF'}},
  {name: 'texts in the four unused fields', fields: {Edit1: '-7', Edit3: '$0', Edit2: '+0',
                                                      Edit4: '0x7fffffff'}},
];

for (const [where, url] of Object.entries(kPages)) {
  describe(`the page ${where}`, () => {
    for (const figure of kFigures) {
      it(`draws ${figure.name} as gratings-render does`, async () => {
        await withPage(browser, url(), async (page) => {
          if (figure.pattern !== undefined && figure.pattern !== 'vertical') {
            const before = await figuresPainted(page);
            await page.click(`#RadioGroup1 input[value="${
              ['plaid', 'vertical', 'horizontal'].indexOf(figure.pattern)}"]`);
            await page.waitForFunction(
                (count) => Number(document.getElementById('Form1').dataset.figures) > count,
                {}, before);
          }
          for (const [id, text] of Object.entries(figure.fields)) await typeInto(page, id, text);
          await page.focus('#Edit5');
          await pressAndWaitForFigure(page, 'Enter');
          const expected = render(renderParams(figure.fields, figure.pattern));
          assert.equal(expected.status, 0, expected.line);
          assert.equal(firstDifference(await canvasPixels(page), bmpPixels(expected.bytes)), null);
          assert.deepEqual(page.problems, []);
        });
      });
    }
  });
}

describe('the error box', () => {
  it('says what to do when the page, opened as a file, finds no carried package', async () => {
    const copy = temporaryFolder();
    try {
      // The page without page/gratings-module.js, as in a checkout before the package's build.
      cpSync(new URL('../../web/index.html', import.meta.url), join(copy.folder, 'index.html'));
      cpSync(new URL('../../web/page', import.meta.url), join(copy.folder, 'page'),
             {recursive: true, filter: (path) => !path.endsWith('gratings-module.js')});
      const page = await browser.newPage();
      try {
        await page.goto(pathToFileURL(join(copy.folder, 'index.html')).href);
        const shown = await errorBoxText(page);
        assert.match(shown.text, /gratings-module\.js is missing.*scripts\/web\.sh/);
      } finally {
        await page.close();
      }
    } finally {
      copy.remove();
    }
  });

  it('shows the renderer\'s message for a period of 0, and Escape closes it', async () => {
    await withPage(browser, kPages.served(), async (page) => {
      await typeInto(page, 'Edit9', '0');
      await page.keyboard.press('Enter');
      const shown = await errorBoxText(page);
      const expected = render({insetPeriod: '0'});
      assert.equal(expected.status, 1);
      assert.equal(shown.text, expected.line);
      assert.equal(await page.$eval('#ErrorBox-caption', (e) => e.textContent), 'gratings');
      assert.equal(await activeId(page), 'ErrorBox-ok');
      await page.keyboard.press('Escape');
      await waitForClosed(page, '#ErrorBox');
      assert.equal(await activeId(page), 'Edit9');  // back where it was
    });
  });

  // Each case: the field texts typed, and the text the message quotes: that of the first field
  // in the reading order that does not convert.
  const kBadTexts = [
    {name: 'the first bad field in the reading order', fields: {Edit5: 'abc', Edit7: '1.5'},
     quoted: '1.5'},
    {name: 'a trailing blank in an unused field', fields: {Edit1: '12 '}, quoted: '12 '},
    {name: 'an empty unused field after a used one', fields: {Edit6: '', Edit4: ''}, quoted: ''},
    {name: 'an unused field read before a used one', fields: {Edit3: '+', Edit5: 'x'},
     quoted: '+'},
    {name: 'markup, shown as text', fields: {Edit12: '<b>x</b>&amp;'}, quoted: '<b>x</b>&amp;'},
    {name: 'a right-to-left override and a full-width digit', fields: {Edit8: '\u202e1２'},
     quoted: '\u202e1２', escapedByRenderer: true},
    {name: 'a sign before a hexadecimal prefix', fields: {Edit2: '-$1'}, quoted: '-$1'},
    {name: 'one more than the largest number', fields: {Edit9: '2147483648'},
     quoted: '2147483648'},
    {name: 'nine hexadecimal digits', fields: {Edit10: '$1FFFFFFFF'}, quoted: '$1FFFFFFFF'},
  ];
  for (const bad of kBadTexts) {
    it(`names ${bad.name}, and the picture stays`, async () => {
      await withPage(browser, kPages.served(), async (page) => {
        const picture = await canvasPixels(page);
        const painted = await figuresPainted(page);
        for (const [id, text] of Object.entries(bad.fields)) await typeInto(page, id, text);
        await page.click('#Button1');
        const shown = await errorBoxText(page);
        // The renderer quotes a text it cannot convert in the same message; its line shows
        // control characters escaped, so for a text that holds one the message is taken with
        // a plain text in its place.
        const expected = render({radius: bad.escapedByRenderer ? 'X' : bad.quoted});
        assert.equal(expected.status, 2);
        assert.equal(shown.text, bad.escapedByRenderer
            ? expected.line.replace('\'X\'', `'${bad.quoted}'`) : expected.line);
        assert.equal(shown.copied, shown.text);
        assert.deepEqual(shown.elements, ['bdi']);
        assert.deepEqual(shown.isolated, [bad.quoted]);
        await page.keyboard.press('Enter');  // OK
        await waitForClosed(page, '#ErrorBox');
        assert.equal(await figuresPainted(page), painted);
        assert.equal(firstDifference(await canvasPixels(page), picture), null);
      });
    });
  }
  it('shows a text too long to be seen whole scrolled, its two ends on a line above',
     async () => {
       await withPage(browser, kPages.served(), async (page) => {
         // Put in at once: typing it key by key would take minutes.
         const text = `start ${'0123456789 '.repeat(20000)}\u202eend`;
         await page.$eval('#Edit1', (field, value) => {
           field.value = value;
         }, text);
         await page.click('#Button1');
         const shown = await errorBoxText(page);
         assert.equal(shown.text, `'${text}' は数値ではありません.`);
         const view = await page.evaluate(() => {
           const area = document.getElementById('ErrorBox-text');
           const summary = document.getElementById('ErrorBox-summary');
           return {
             scrolls: area.scrollHeight > area.clientHeight,
             hidden: summary.hidden,
             start: summary.querySelector('.summary-start').textContent,
             end: summary.querySelector('.summary-end').textContent,
             isolated: [...summary.querySelectorAll('bdi')].map((e) => e.textContent.length),
           };
         });
         assert.ok(view.scrolls);
         assert.equal(view.hidden, false);
         assert.ok(view.start.startsWith('\'start 0123456789'), view.start);
         assert.ok(view.end.endsWith('\u202eend\' は数値ではありません.'), view.end);
         assert.deepEqual(view.isolated, [300, 300]);
         await page.keyboard.press('Enter');
         await waitForClosed(page, '#ErrorBox');
         // A short text next: no line above.
         await typeInto(page, 'Edit1', 'short');
         await page.click('#Button1');
         await errorBoxText(page);
         assert.equal(await page.$eval('#ErrorBox-summary', (e) => e.hidden), true);
       });
     });

  it('an unused field\'s text stops the redraw exactly when gratings-render refuses it',
     async () => {
       const texts = ['12', '  12', '12 ', '\u00a01', '+0', '-0', '$ff', 'x1F', '0X1f', '-$1',
                      '+x1', '$', '0x', 'x', '', ' ', '+', '-2147483648', '2147483647',
                      '2147483648', '-2147483649', '$FFFFFFFF', '$100000000', '$000000001',
                      '00x1', '0x0x1', '1e3', '1.0', '１'];
       await withPage(browser, kPages.served(), async (page) => {
         for (const text of texts) {
           await typeInto(page, 'Edit3', text);
           const expected = render({radius: text});
           if (expected.status === 0) {
             await pressAndWaitForFigure(page, 'Enter');
           } else {
             await page.keyboard.press('Enter');
             assert.equal((await errorBoxText(page)).text, expected.line, JSON.stringify(text));
             await page.keyboard.press('Escape');
             await waitForClosed(page, '#ErrorBox');
           }
         }
       });
     });
});

describe('keys', () => {
  it('Tab walks the controls in the window\'s order and wraps both ways', async () => {
    await withPage(browser, kPages.served(), async (page) => {
      assert.equal(await activeId(page), 'Button1');
      const order = ['Button1', 'BitBtn1', 'Edit2', 'Edit4', 'Edit6', 'Button2', 'Edit1', 'Edit3',
                     'Edit5', 'RadioGroup1:1', 'Edit7', 'Edit8', 'Edit9', 'Edit10', 'Edit11',
                     'Edit12', 'Button1'];
      const walked = [await activeId(page)];
      for (let i = 1; i < order.length; ++i) {
        await page.keyboard.press('Tab');
        walked.push(await activeId(page));
      }
      assert.deepEqual(walked, order);
      await page.keyboard.down('Shift');
      await page.keyboard.press('Tab');
      await page.keyboard.up('Shift');
      assert.equal(await activeId(page), 'Edit12');
    });
  });

  it('Enter with Shift, Ctrl or Alt draws nothing; Enter alone draws', async () => {
    await withPage(browser, kPages.served(), async (page) => {
      await typeInto(page, 'Edit5', '40');
      const painted = await figuresPainted(page);
      for (const modifier of ['Shift', 'Control', 'Alt']) {
        await page.keyboard.down(modifier);
        await page.keyboard.press('Enter');
        await page.keyboard.up(modifier);
      }
      // Enter alone paints the next figure: had a modified Enter drawn, the count would be
      // past this one.
      await pressAndWaitForFigure(page, 'Enter');
      assert.equal(await figuresPainted(page), painted + 1);
      const expected = render({radius: '40'});
      assert.equal(firstDifference(await canvasPixels(page), bmpPixels(expected.bytes)), null);
    });
  });

  // A page may close only a window a script opened: the test opens the page so.
  for (const [keys, from] of [[['Alt', 'KeyC'], 'Edit5'], [['KeyC'], 'Button2'],
                              [['Enter'], 'BitBtn1']]) {
    it(`${keys.join('+')} on ${from} closes the page's window`, async () => {
      const opener = await browser.newPage();
      try {
        const opened = new Promise((resolve) => browser.once('targetcreated', resolve));
        await opener.evaluate((url) => {
          window.open(url, '_blank', 'popup');
        }, kPages.served());
        const page = await (await opened).page();
        await page.waitForSelector('#Form1[data-ready]');
        const closed = new Promise((resolve) => page.once('close', resolve));
        await page.focus(`#${from}`);
        // The keys' last events may find the page gone: what counts is that it closes.
        const pressing = (async () => {
          for (const key of keys) await page.keyboard.down(key);
        })().catch(() => {});
        await withinWait(closed, 'the window stayed open');
        await pressing;
      } finally {
        await opener.close();
      }
    });
  }

  it('on a menu item, C closes nothing and Enter chooses the item', async () => {
    await withPage(browser, kPages.served(), async (page) => {
      // Counts the page's attempts to close its window.
      await page.evaluate(() => {
        window.closeCalls = 0;
        window.close = () => ++window.closeCalls;
      });
      const painted = await figuresPainted(page);
      await page.click('#file1');
      await page.focus('#save1');
      await page.keyboard.press('KeyC');
      await page.keyboard.press('Enter');
      await page.waitForSelector('#SaveDialog1[open]');  // Save, with no name yet
      await page.keyboard.press('Escape');
      await waitForClosed(page, '#SaveDialog1');
      // Alt+C tries to close: had C on the item done so too, the count would be 2.
      await page.focus('#Edit5');
      await page.keyboard.down('Alt');
      await page.keyboard.press('KeyC');
      await page.keyboard.up('Alt');
      await page.waitForFunction(() => window.closeCalls > 0);
      assert.equal(await page.evaluate(() => window.closeCalls), 1);
      assert.equal(await figuresPainted(page), painted);
    });
  });

  for (const keys of [['F10'], ['Alt', 'KeyF']]) {
    it(`${keys.join('+')} opens the File menu; the arrows move, Enter chooses, Escape closes`,
       async () => {
         await withPage(browser, kPages.served(), async (page) => {
           const press = async (chord) => {
             for (const key of chord) await page.keyboard.down(key);
             for (const key of [...chord].reverse()) await page.keyboard.up(key);
           };
           await page.focus('#Edit5');
           await press(keys);
           assert.equal(await page.$eval('#file1-items', (e) => e.hidden), false);
           assert.equal(await activeId(page), 'save1');
           await page.keyboard.press('ArrowDown');
           assert.equal(await activeId(page), 'saveas1');
           await page.keyboard.press('ArrowDown');  // wraps
           assert.equal(await activeId(page), 'save1');
           await page.keyboard.press('ArrowUp');
           assert.equal(await activeId(page), 'saveas1');
           await page.keyboard.press('Escape');
           assert.equal(await page.$eval('#file1-items', (e) => e.hidden), true);
           assert.equal(await activeId(page), 'Edit5');  // back where it was

           // Chosen from the keys: Save As asks for a name; the focus then comes back.
           await press(keys);
           await page.keyboard.press('ArrowDown');
           await page.keyboard.press('Enter');
           await page.waitForSelector('#SaveDialog1[open]', {timeout: kWait});
           assert.equal(await page.$eval('#file1-items', (e) => e.hidden), true);
           await page.keyboard.press('Escape');
           await waitForClosed(page, '#SaveDialog1');
           assert.equal(await activeId(page), 'Edit5');
           assert.deepEqual(page.problems, []);
         });
       });
  }

  it('Alt+C in a tab the page may not close says so in the error box', async () => {
    await withPage(browser, kPages.served(), async (page) => {
      await page.focus('#Edit5');
      await page.keyboard.down('Alt');
      await page.keyboard.press('KeyC');
      await page.keyboard.up('Alt');
      const shown = await errorBoxText(page);
      assert.match(shown.text, /close only a window that a page opened.*Ctrl\+W/);
      await page.keyboard.press('Escape');
      await waitForClosed(page, '#ErrorBox');
      assert.equal(await activeId(page), 'Edit5');
      assert.equal(page.isClosed(), false);
    });
  });

  it('C in a field is typed, and closes nothing', async () => {
    await withPage(browser, kPages.served(), async (page) => {
      await typeInto(page, 'Edit5', '1');
      await page.keyboard.press('KeyC');
      await page.keyboard.down('Shift');
      await page.keyboard.press('KeyC');
      await page.keyboard.up('Shift');
      assert.equal(await page.$eval('#Edit5', (e) => e.value), '1cC');
    });
  });

  it('a pattern chosen while a field is bad stays chosen, the error shown, the picture kept; ' +
     'the chosen item clicked again draws nothing', async () => {
    await withPage(browser, kPages.served(), async (page) => {
      const picture = await canvasPixels(page);
      const painted = await figuresPainted(page);
      await page.click('#RadioGroup1 input[value="1"]');  // already chosen
      await typeInto(page, 'Edit4', 'five');
      await page.click('#RadioGroup1 input[value="0"]');
      assert.equal((await errorBoxText(page)).text, render({radius: 'five'}).line);
      await page.keyboard.press('Escape');
      await waitForClosed(page, '#ErrorBox');
      assert.equal(await page.$eval('#RadioGroup1 input:checked', (e) => e.value), '0');
      assert.equal(await figuresPainted(page), painted);
      assert.equal(firstDifference(await canvasPixels(page), picture), null);
      // Once the field is good again, the next redraw draws the plaid.
      await typeInto(page, 'Edit4', '50');
      await pressAndWaitForFigure(page, 'Enter');
      assert.equal(await figuresPainted(page), painted + 1);
      assert.equal(firstDifference(await canvasPixels(page),
                                   bmpPixels(render({pattern: 'plaid'}).bytes)), null);
    });
  });

  it('the arrow keys choose the next pattern, wrapping, and each choice draws', async () => {
    await withPage(browser, kPages.served(), async (page) => {
      await page.focus('#RadioGroup1 input:checked');
      for (const pattern of ['horizontal', 'plaid']) {
        await pressAndWaitForFigure(page, 'ArrowDown');
        const expected = render({pattern});
        assert.equal(firstDifference(await canvasPixels(page), bmpPixels(expected.bytes)), null,
                     pattern);
      }
    });
  });
});

describe('saving', () => {
  let downloads;
  let folder;
  before(async () => {
    folder = temporaryFolder();
    downloads = await catchDownloads(browser, folder.folder);
  });
  after(() => folder.remove());

  for (const [where, url] of Object.entries(kPages)) {
    it(`Save As downloads the renderer's bytes under the name typed, Save reuses it (${where})`,
       async () => {
    await withPage(browser, url(), async (page) => {
      await typeInto(page, 'Edit5', '120');
      await pressAndWaitForFigure(page, 'Enter');
      await saveAs(page, 'figure without extension');
      const first = await downloads.next();
      assert.equal(first.name, 'figure without extension');
      assert.deepEqual(first.bytes, render({radius: '120'}).bytes);

      // Save, from the menu: no dialog, the same name, the picture as it stands now.
      await typeInto(page, 'Edit9', '$8');
      await pressAndWaitForFigure(page, 'Enter');
      await page.click('#file1');
      await page.click('#save1');
      const second = await downloads.next();
      assert.equal(await page.$eval('#SaveDialog1', (d) => d.open), false);
      assert.equal(second.name, 'figure without extension');
      assert.deepEqual(second.bytes, render({radius: '120', insetPeriod: '$8'}).bytes);

      // "manual save" asks again, the name and type remembered filled in.
      await page.click('#Button2');
      await page.waitForSelector('#SaveDialog1[open]');
      assert.deepEqual(await page.evaluate(() => [
        document.getElementById('SaveDialog1-name').value,
        document.getElementById('SaveDialog1-type').value,
      ]), ['figure without extension', 'bmp']);
      await page.keyboard.press('Escape');
      await waitForClosed(page, '#SaveDialog1');
    });
  });
  }

  // Chromium cancels, silently, a download whose name takes more than 244 bytes of UTF-8 (it
  // writes "<name>.crdownload" first, and a file name holds 255 bytes).
  const kNames = [
    {name: 'a'.repeat(244), saved: true}, {name: 'a'.repeat(245), saved: false},
    {name: 'a'.repeat(254), saved: false}, {name: 'a'.repeat(300), saved: false},
    {name: 'ファ'.repeat(40) + '.bmp', saved: true},  // 244 bytes
    {name: 'ファ'.repeat(41), saved: false},  // 246 bytes in 82 characters
  ];
  for (const {name, saved} of kNames) {
    const bytes = Buffer.byteLength(name);
    it(`a name of ${name.length} characters (${bytes} bytes) is ` +
       `${saved ? 'saved' : 'refused with a message, and nothing remembered'}`, async () => {
      await withPage(browser, kPages.served(), async (page) => {
        const begun = downloads.begun();
        await saveAs(page, name);
        if (saved) {
          const file = await downloads.next();
          assert.equal(file.name, name);
          assert.equal(file.bytes.length, 750054);
          return;
        }
        const shown = await errorBoxText(page);
        assert.match(shown.text, new RegExp(`too long: it takes ${bytes} bytes.* more than 244`));
        await page.keyboard.press('Enter');
        await waitForClosed(page, '#ErrorBox');
        assert.equal(downloads.begun(), begun);
        // Save asks again: the name was not remembered.
        await page.click('#file1');
        await page.click('#save1');
        await page.waitForSelector('#SaveDialog1[open]', {timeout: kWait});
        assert.equal(await page.$eval('#SaveDialog1-name', (e) => e.value), '');
        await page.keyboard.press('Escape');
        await waitForClosed(page, '#SaveDialog1');
      });
    });
  }

  it('Save with no name asks for one; Cancel saves nothing', async () => {
    await withPage(browser, kPages.served(), async (page) => {
      const begun = downloads.begun();
      await page.click('#file1');
      await page.click('#save1');
      await page.waitForSelector('#SaveDialog1[open]');
      await page.keyboard.type('never saved.bmp');
      await page.keyboard.press('Escape');
      await waitForClosed(page, '#SaveDialog1');
      // Save As again: the dialog's name box is empty, as nothing was accepted.
      await page.click('#Button2');
      await page.waitForSelector('#SaveDialog1[open]');
      assert.equal(await page.$eval('#SaveDialog1-name', (e) => e.value), '');
      await page.click('#SaveDialog1-cancel');
      await waitForClosed(page, '#SaveDialog1');
      assert.equal(downloads.begun(), begun);
    });
  });

  it('saves a PNG file with the figure\'s pixels when asked for one', async () => {
    await withPage(browser, kPages.served(), async (page) => {
      await page.click('#RadioGroup1 input[value="2"]');
      await page.waitForFunction(
          () => Number(document.getElementById('Form1').dataset.figures) > 1);
      await saveAs(page, 'figure.png', 'png');
      const saved = await downloads.next();
      assert.equal(saved.name, 'figure.png');
      const png = decodePng(saved.bytes);
      assert.deepEqual([png.width, png.height], [500, 500]);
      const {rgb, opaque} = pngPixels(png);
      assert.ok(opaque);
      assert.equal(firstDifference(rgb, bmpPixels(render({pattern: 'horizontal'}).bytes)), null);
      // The texts the figure was drawn from, as the renderer's PNG file keeps them.
      const renderers = pngTexts(render({pattern: 'horizontal'}, {format: 'png'}).bytes);
      assert.ok(renderers['gratings-parameters'].includes('pattern=horizontal'));
      assert.deepEqual(pngTexts(saved.bytes), renderers);
    });
  });

  it('saves a figure stopped part-way as it shows it', async () => {
    await withPage(browser, kPages.served(), async (page) => {
      await typeInto(page, 'Edit9', '0');
      await page.keyboard.press('Enter');
      await errorBoxText(page);
      await page.keyboard.press('Escape');
      await waitForClosed(page, '#ErrorBox');
      const partial = render({insetPeriod: '0'}, {keepPartial: true});
      assert.equal(partial.status, 1);
      assert.equal(firstDifference(await canvasPixels(page), bmpPixels(partial.bytes)), null);
      await saveAs(page, 'partial.bmp');
      assert.deepEqual((await downloads.next()).bytes, partial.bytes);
    });
  });
});

describe('the picture on the screen', () => {
  it('is fitted again when the device-pixel ratio changes (zoom, another screen)', async () => {
    await withPage(browser, kPages.served(), async (page) => {
      const figure = bmpPixels(render({}).bytes);
      for (const deviceScaleFactor of [1.5, 2, 1.25]) {
        await page.setViewport({width: 820, height: 540, deviceScaleFactor});
        const found = await findFigureOnScreen(page, '#figure', figure);
        assert.ok(found.place !== null, `at ${deviceScaleFactor}:\n${found.tried.join('\n')}`);
      }
    });
  });


  // A screen's own ratio (the browser started with it, no emulation): exact also at the ratios
  // where emulation (DevTools' device mode, setViewport) resamples the canvas (docs/web.md).
  for (const ratio of [1.333, 2.25, 3.5, 1.1, 2.75]) {
    it(`on a screen of device-pixel ratio ${ratio}, shows each figure pixel as a whole square ` +
       'of device pixels, exactly', async () => {
      const screen = await launchBrowser({deviceScaleFactor: ratio});
      try {
        const page = await screen.newPage();
        await page.goto(kPages.served());
        await page.waitForSelector('#Form1[data-ready]', {timeout: kWait});
        assert.ok(Math.abs(await page.evaluate(() => window.devicePixelRatio) - ratio) < 1e-6);
        const found = await findFigureOnScreen(page, '#figure', bmpPixels(render({}).bytes));
        assert.ok(found.place !== null,
                  `no place shows the figure exactly:\n${found.tried.join('\n')}`);
      } finally {
        await screen.close();
      }
    });
  }

  // Below a ratio of 1 the figure is wider than its area in page pixels: a larger view holds
  // it.
  for (const ratio of [0.5, 1, 1.25, 1.5, 1.75, 2, 3]) {
    it(`at a device-pixel ratio of ${ratio}, shows each figure pixel as a whole square of ` +
       'device pixels, exactly', async () => {
      await withPage(browser, kPages.served(), async (page) => {
        const found = await findFigureOnScreen(page, '#figure', bmpPixels(render({}).bytes));
        assert.ok(found.place !== null,
                  `no place shows the figure exactly:\n${found.tried.join('\n')}`);
      }, ratio < 1 ? {deviceScaleFactor: ratio, width: 1320, height: 1040}
                   : {deviceScaleFactor: ratio});
    });
  }
});
