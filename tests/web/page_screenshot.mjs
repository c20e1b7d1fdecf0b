// The picture of the Programs tab in docs/web.md, taken in the system's Chromium at 1366x768:
//   node tests/web/page_screenshot.mjs build/web/krsx.html docs/web.png
// The steps beside the screen, the demo tried and the course maker at its first piece search.
import {resolve} from 'node:path';
import {openBrowser, openPage} from './browser.mjs';

const [pagePath, output] = process.argv.slice(2);
if (!pagePath || !output) {
  console.error('usage: node tests/web/page_screenshot.mjs PAGE OUT.png');
  process.exit(2);
}
const browser = await openBrowser({viewport: {width: 1366, height: 768}});
try {
  const page = await openPage(browser, resolve(pagePath));
  await page.evaluate(async () => {
    await krsx.clearFiles();
    await krsx.forgetPrevious();
  });
  await page.click('#krsx-demo');
  await page.waitForFunction(() => krsx.running());
  for (const answer of ['16', 'Y']) {
    await page.evaluate(() => krsx.waiting());
    await page.keyboard.type(answer);
    await page.keyboard.press('Enter');
  }
  await page.evaluate(() => krsx.waiting());
  await page.screenshot({path: output});
  await page.evaluate(() => {
    krsx.interrupt();
    return krsx.ended();
  });
} finally {
  await browser.close();
}
