// The system's Chromium or Firefox, headless, with a fresh profile of its own, driven by
// playwright-core (which downloads no browser of its own), and the page opened from its file.
// KRSX_BROWSER=firefox picks Firefox (driven over WebDriver BiDi, as Debian's Firefox speaks no
// other automation protocol that playwright-core knows); KRSX_CHROMIUM and KRSX_FIREFOX name the
// programs where they are not in their usual places.
import {createRequire} from 'node:module';
import {mkdtempSync, readdirSync, readFileSync, rmSync, existsSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {pathToFileURL} from 'node:url';

export const kChromiumCandidates =
    ['/usr/bin/chromium', '/usr/bin/chromium-browser', '/usr/bin/google-chrome'];
export const kFirefoxCandidates = ['/usr/bin/firefox-esr', '/usr/bin/firefox'];
const kDownloadWaitMs = 30000;  // a download's file complete in the download folder within this
const kDownloadPollMs = 50;

/** The browser the tests run in: 'chromium' (the default) or 'firefox'. */
export const browserName = process.env.KRSX_BROWSER === 'firefox' ? 'firefox' : 'chromium';
export const inFirefox = browserName === 'firefox';

function findProgram(setting, candidates) {
  if (setting) return existsSync(setting) ? setting : null;
  return candidates.find((path) => existsSync(path)) || null;
}

export function findChromium() {
  return findProgram(process.env.KRSX_CHROMIUM, kChromiumCandidates);
}

export function findFirefox() {
  return findProgram(process.env.KRSX_FIREFOX, kFirefoxCandidates);
}

/** The program of the browser the tests run in, or null; and how to install it. */
export function findBrowser() {
  return inFirefox ? findFirefox() : findChromium();
}
export const browserTitle = inFirefox ? 'Firefox' : 'Chromium';
/** Why a test of an opened folder skips (a test's skip option): false where the browser has one. */
export const noFolderAccess = inFirefox &&
    'Firefox has no folder access (showDirectoryPicker): the page offers no folder there';
export const browserPackage = inFirefox ? 'firefox-esr' : 'chromium';

// A browser context on a profile folder of its own (so that tests run side by side), removed on
// close(); given: more options of the context (a phone's viewport and touch).
export async function openBrowser(given = {}) {
  return inFirefox ? openFirefox(given) : openChromium(given);
}

async function openChromium(given) {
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

// Firefox over WebDriver BiDi: playwright-core gives its launch a fresh profile folder of its
// own, removed when the browser closes (a persistent context never finishes opening over BiDi).
// Downloads go, without asking, to a folder of this browser's own, where download() reads them
// (playwright-core reports no download over BiDi). Firefox needs no sandbox switch as root.
async function openFirefox(given) {
  const playwright = createRequire(import.meta.url)('playwright-core');
  const executablePath = findFirefox();
  if (!executablePath) throw new Error('no Firefox found');
  const downloads = mkdtempSync(join(tmpdir(), 'krsx-firefox-downloads-'));
  const removeDownloads = () => rmSync(downloads, {recursive: true, force: true});
  let browser;
  try {
    browser = await playwright._bidiFirefox.launch({
      executablePath,
      headless: true,
      firefoxUserPrefs: {
        'browser.download.folderList': 2,
        'browser.download.dir': downloads,
        'browser.download.useDownloadDir': true,
        'browser.download.always_ask_before_handling_new_types': false,
        'browser.download.alwaysOpenPanel': false,
        'browser.shell.checkDefaultBrowser': false,
        'app.update.auto': false,
        'app.normandy.enabled': false,
        'datareporting.policy.dataSubmissionEnabled': false,
        'toolkit.telemetry.enabled': false,
      },
    });
    // Firefox has no mobile emulation: a phone is its viewport.
    const {isMobile, ...options} = given;
    void isMobile;
    const context = await browser.newContext(
        {viewport: {width: 1400, height: 1000}, acceptDownloads: true, ...options});
    context.krsxDownloads = downloads;
    return {
      context,
      async close() {
        await browser.close();
        removeDownloads();
      },
    };
  } catch (error) {
    if (browser) await browser.close();
    removeDownloads();
    throw error;
  }
}

/**
 * What an action downloads: {name, bytes} of the file the browser saved.
 * @param {import('playwright-core').Page} page
 * @param {() => Promise<unknown>} action
 */
export async function download(page, action) {
  if (!inFirefox) {
    const [file] = await Promise.all([page.waitForEvent('download'), action()]);
    return {name: file.suggestedFilename(), bytes: readFileSync(await file.path())};
  }
  // The folder emptied first, so that the file keeps its name (Firefox numbers a second one).
  const folder = page.context().krsxDownloads;
  for (const name of readdirSync(folder)) rmSync(join(folder, name), {force: true});
  await action();
  // Firefox writes NAME.part and NAME at once, and removes NAME.part when NAME is complete.
  for (const until = Date.now() + kDownloadWaitMs; Date.now() < until;) {
    const names = readdirSync(folder);
    if (names.length === 1 && !names[0].endsWith('.part'))
      return {name: names[0], bytes: readFileSync(join(folder, names[0]))};
    await new Promise((resolve) => setTimeout(resolve, kDownloadPollMs));
  }
  throw new Error('no download within ' + kDownloadWaitMs + ' ms: ' + readdirSync(folder));
}

// Files for a file input: paths or {name, mimeType, buffer}, as page.setInputFiles takes them.
function filePayloads(files) {
  return (Array.isArray(files) ? files : [files])
      .map(
          (file) => typeof file === 'string' ? {
            name: file.split('/').pop(),
            mimeType: 'application/octet-stream',
            buffer: readFileSync(file)
          } :
                                               file);
}

// Gives a file input its files in the page, as the browser does when the user picks them (a
// change event). Over BiDi playwright-core cannot set an input's files, nor report a picker.
async function giveFiles(input, files) {
  const encoded = filePayloads(files).map(
      (file) => ({name: file.name, type: file.mimeType, data: file.buffer.toString('base64')}));
  await input.evaluate((element, files) => {
    const transfer = new DataTransfer();
    for (const file of files) {
      const bytes = Uint8Array.from(atob(file.data), (c) => c.charCodeAt(0));
      transfer.items.add(new File([bytes], file.name, {type: file.type}));
    }
    element.files = transfer.files;
    element.dispatchEvent(new Event('input', {bubbles: true}));
    element.dispatchEvent(new Event('change', {bubbles: true}));
  }, encoded);
}

/** page.setInputFiles in either browser. */
export async function setInputFiles(page, selector, files) {
  if (!inFirefox) return page.setInputFiles(selector, files);
  return giveFiles(page.locator(selector), files);
}

/**
 * An action that opens a file picker (a key or a click), and the files picked in it.
 * @param {import('playwright-core').Page} page
 * @param {() => Promise<unknown>} action
 */
export async function chooseFiles(page, action, files) {
  if (!inFirefox) {
    const [chooser] = await Promise.all([page.waitForEvent('filechooser'), action()]);
    return chooser.setFiles(files);
  }
  // The picker the page opens is noted as it opens (input.click() or showPicker()), and its
  // input given the files.
  await page.evaluate(() => {
    const opened = (input) => {
      window.krsxPickerOpened = input;
    };
    for (const method of ['click', 'showPicker']) {
      const original = HTMLInputElement.prototype[method];
      if (!original || original.krsxNoted) continue;
      const noting = function(...args) {
        if (this.type === 'file') opened(this);
        return original.apply(this, args);
      };
      noting.krsxNoted = true;
      HTMLInputElement.prototype[method] = noting;
    }
    window.krsxPickerOpened = null;
  });
  await action();
  const input = await page.waitForFunction(() => window.krsxPickerOpened);
  return giveFiles(input.asElement(), files);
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

/**
 * locator.dragTo in either browser: source (a locator) dragged onto target (a locator). Over
 * BiDi the mouse that playwright-core moves starts no drag in Firefox: there the drag's events
 * are given to the page as a drag gives them, with one DataTransfer from the start to the drop.
 */
export async function dragTo(source, target) {
  if (!inFirefox) return source.dragTo(target);
  const to = await target.elementHandle();
  return source.evaluate((from, onto) => {
    const transfer = new DataTransfer();
    const give = (element, type) => element.dispatchEvent(
        new DragEvent(type, {bubbles: true, cancelable: true, dataTransfer: transfer}));
    give(from, 'dragstart');
    give(onto, 'dragenter');
    if (!give(onto, 'dragover')) give(onto, 'drop');
    give(from, 'dragend');
  }, to);
}
