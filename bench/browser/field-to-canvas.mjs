// Benchmark: from a field's new text to the painted canvas, in the web page in headless
// Chromium. Each round types a new radius into its field and presses Enter, and the page
// records three times (performance.now(), in milliseconds):
//   - input: the Enter key's event time;
//   - drawn: once the redraw has put the new figure on the canvas (draw() and the canvas);
//   - frame: the start of the first frame after it, the frame that paints it.
// It prints the median and the largest of drawn - input and frame - input, and how many
// changes missed the next frame (60 a second); the goal is that a change is painted within one
// frame (16 ms). Run by scripts/browser-test.sh --bench.
import {openPage, typeInto} from '../../tests/browser/page-driver.mjs';
import {kWait, launchBrowser, root, serveFolder} from '../../tests/browser/support.mjs';

const kWarmUp = 5;
const kRounds = 60;

const browser = await launchBrowser();
const server = await serveFolder(root);
try {
  const page = await openPage(browser, `${server.origin}/web/index.html`);
  await page.evaluate(() => {
    window.benchRounds = [];
    let round = null;
    document.addEventListener('keydown', (event) => {
      if (event.key === 'Enter') round = {input: event.timeStamp};
    }, true);
    // After the page's own listener, which redraws.
    document.getElementById('Button1').addEventListener('click', () => {
      const measured = round;
      measured.drawn = performance.now();
      requestAnimationFrame((frame) => {
        measured.frame = frame;
        window.benchRounds.push(measured);
      });
    });
  });
  for (let i = 0; i < kWarmUp + kRounds; ++i) {
    await typeInto(page, 'Edit5', String(60 + i));
    await page.keyboard.press('Enter');
    await page.waitForFunction((count) => window.benchRounds.length > count, {timeout: kWait}, i);
  }
  const rounds = (await page.evaluate(() => window.benchRounds)).slice(kWarmUp);
  const summary = (values) => {
    const sorted = [...values].sort((a, b) => a - b);
    return `median ${sorted[sorted.length >> 1].toFixed(1)} ms, largest ${
      sorted[sorted.length - 1].toFixed(1)} ms`;
  };
  console.log(`field change to painted canvas, ${rounds.length} changes of the radius ` +
              '(goal: within one frame, 16 ms):');
  const since = (end) => summary(rounds.map((round) => round[end] - round.input));
  console.log(`  key to the figure on the canvas: ${since('drawn')}`);
  console.log(`  key to the frame that paints it: ${since('frame')}`);
  // At 60 frames a second, a frame starting later than that after the key is not the next.
  const late = rounds.filter((round) => round.frame - round.input > 1000 / 60).length;
  console.log(`  changes that missed the next frame: ${late} of ${rounds.length}`);
} finally {
  await browser.close();
  await server.close();
}
