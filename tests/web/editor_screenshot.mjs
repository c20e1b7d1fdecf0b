// The picture of the Editor tab in docs/editor.md, taken in the system's Chromium:
//   node tests/web/editor_screenshot.mjs build/web/krsx.html docs/editor.png
// The demo set, a series filled from seed 7, two positions of course 5 emptied, a piece at
// course 3, position 4 after which position 5 no longer connects, and that position selected.
import {resolve} from 'node:path';
import {openBrowser, openPage} from './browser.mjs';

const [pagePath, output] = process.argv.slice(2);
if (!pagePath || !output) {
  console.error('usage: node tests/web/editor_screenshot.mjs PAGE OUT.png');
  process.exit(2);
}
const browser = await openBrowser();
try {
  const page = await openPage(browser, resolve(pagePath));
  await page.setViewportSize({width: 1400, height: 1000});
  await page.evaluate(() => krsx.clearFiles());
  await page.click('#krsx-tab-button-editor');
  await page.click('#ked-demo');
  await page.waitForFunction(() => krsx.editor.state().libraries.length === 16);
  await page.evaluate(() => {
    const editor = krsx.editor;
    editor.fill(7);
    editor.clear(5, 6);
    editor.clear(5, 7);
    for (const label of editor.offered(3, 4)) {
      editor.choose(3, 4, label);
      if (editor.state().positions[2][4].state === 'broken') break;
      editor.undo();
    }
    editor.select(3, 4);
    document.getElementById('ked-seed').value = '7';
  });
  // The offers' pictures are drawn as they come into view: the marked one and those beside it.
  await page.waitForFunction(() => {
    const list = document.getElementById('ked-offers').getBoundingClientRect();
    return Array.from(document.querySelectorAll('.ked-offer')).every((card) => {
      const box = card.getBoundingClientRect();
      return box.bottom < list.top || box.top > list.bottom || card.dataset.drawn === 'yes';
    });
  });
  await page.screenshot({path: output, clip: {x: 0, y: 0, width: 1400, height: 1000}});
  if (page.krsxErrors.length) throw new Error(page.krsxErrors.join('\n'));
} finally {
  await browser.close();
}
