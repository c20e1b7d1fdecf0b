// The system's Chromium, headless, with a fresh profile of its own, driven by playwright-core
// (which downloads no browser of its own), and the page opened from its file.
import {createRequire} from 'node:module';
import {mkdtempSync, rmSync, existsSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {pathToFileURL} from 'node:url';

export const kChromiumCandidates =
    ['/usr/bin/chromium', '/usr/bin/chromium-browser', '/usr/bin/google-chrome'];

export function findChromium() {
  if (process.env.KRSX_CHROMIUM)
    return existsSync(process.env.KRSX_CHROMIUM) ? process.env.KRSX_CHROMIUM : null;
  return kChromiumCandidates.find((path) => existsSync(path)) || null;
}

// A browser context on a profile folder of its own (so that tests run side by side), removed on
// close(); given: more options of the context (a phone's viewport and touch).
export async function openBrowser(given = {}) {
  const {chromium} = createRequire(import.meta.url)('playwright-core');
  const executablePath = findChromium();
  if (!executablePath) throw new Error('no Chromium found');
  const profile = mkdtempSync(join(tmpdir(), 'krsx-chromium-'));
  const args = [
    '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--autoplay-policy=no-user-gesture-required'
  ];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const context = await chromium.launchPersistentContext(profile, {
    executablePath,
    headless: true,
    args,
    ignoreDefaultArgs: ['--enable-automation'],
    viewport: {width: 1400, height: 1000},
    acceptDownloads: true,
    ...given,
  });
  return {
    context,
    async close() {
      await context.close();
      rmSync(profile, {recursive: true, force: true});
    },
  };
}

// A new tab with the page opened from its file, once window.krsx is ready.
export async function openPage(browser, pagePath) {
  const page = await browser.context.newPage();
  const errors = [];
  page.on('crash', () => errors.push('the page crashed'));
  if (process.env.KRSX_PAGE_LOG) page.on('console', (m) => console.log('[page]', m.text()));
  page.on('pageerror', (error) => errors.push(String(error)));
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(message.text());
  });
  await page.goto(pathToFileURL(pagePath).href);
  await page.evaluate(() => window.krsx.ready);
  page.krsxErrors = errors;
  return page;
}

// Two PNG images (data URLs) decoded by the page's browser: their sizes, how many pixels differ,
// how many colours the first shows.
export async function comparePictures(page, first, second) {
  return page.evaluate(async (urls) => {
    const decoded = [];
    for (const url of urls) {
      const image = new Image();
      image.src = url;
      await image.decode();
      const canvas = document.createElement('canvas');
      canvas.width = image.width;
      canvas.height = image.height;
      const context = canvas.getContext('2d');
      context.drawImage(image, 0, 0);
      decoded.push({
        width: image.width,
        height: image.height,
        data: context.getImageData(0, 0, image.width, image.height).data
      });
    }
    const [a, b] = decoded;
    let differing = 0;
    const colours = new Set();
    for (let i = 0; i < a.data.length; i += 4) {
      if (a.data[i] !== b.data[i] || a.data[i + 1] !== b.data[i + 1] ||
          a.data[i + 2] !== b.data[i + 2])
        differing++;
      colours.add(a.data[i] << 16 | a.data[i + 1] << 8 | a.data[i + 2]);
    }
    return {sizes: [a.width, a.height, b.width, b.height], differing, colours: colours.size};
  }, [first, second]);
}
