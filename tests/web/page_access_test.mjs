// Every control in reach, in Chromium and Firefox: a keyboard-only path from putting the game's
// KRSX.DAT in to downloading the new series as KRSX.DAT; every file picker by Tab and Enter; typed
// keys reach the program after a click on any page button; the tabs and panels with their roles;
// the screen's text mirror equal to the screen; at 390x844 the screen across the width and no
// sideways scrolling, and touch for the actions.
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {chooseFiles, download, inFirefox, openBrowser, openPage} from './browser.mjs';
import {closeDemoPage, openDemoPage} from './runs.mjs';
import {pageFiles} from './stand_in_folder.mjs';

let browser;
let page;
let demo;
const kMostTabs = 60;  // more Tab presses than the page has controls before any of them

before(async () => ({browser, page, demo} = await openDemoPage()));
after(() => closeDemoPage({browser, page}));

// Presses Tab (Shift+Tab where the element comes before the focus) until the element selector
// names has the focus. The focus never goes round the end of the page: there it leaves the page
// for the browser's own controls, and headless Firefox gives no key to the page after that.
async function tabTo(selector) {
  const back = await page.evaluate(
      (s) => Boolean(
          document.activeElement.compareDocumentPosition(document.querySelector(s)) &
          Node.DOCUMENT_POSITION_PRECEDING),
      selector);
  for (let i = 0; i < kMostTabs; i++) {
    await page.keyboard.press(back ? 'Shift+Tab' : 'Tab');
    if (await page.evaluate((s) => document.activeElement.matches(s), selector)) return;
  }
  assert.fail('Tab never reached ' + selector);
}

// Types an answer on the physical keyboard once the program waits for it.
async function answer(text) {
  const waits = await page.evaluate(() => krsx.waiting());
  if (waits === 'ended') {
    const {screen, message} =
        await page.evaluate(() => ({screen: krsx.screenText(), message: krsx.lastMessage}));
    assert.fail('the program ended before the answer ' + text + ': ' + message + '\n' + screen);
  }
  assert.equal(await page.evaluate(() => document.activeElement.id), 'krsx-screen');
  if (waits === 'line' && text)
    await page.keyboard.type(text);
  else if (text)
    await page.keyboard.type(text[0]);
  if (waits === 'line' || !text) await page.keyboard.press('Enter');
}

test('by the keyboard alone from the game\'s KRSX.DAT to a new KRSX.DAT', async () => {
  // File choosers taken by the test from here on: asking for one only as the key is pressed can
  // come too late on a busy machine, and the browser's own dialog (none, headless) opens instead.
  page.on('filechooser', () => {});
  await page.evaluate(async () => {
    await krsx.clearFiles();
    await krsx.forgetPrevious();
  });
  await page.reload();
  await page.evaluate(() => krsx.ready);
  assert.equal(
      await page.inputValue('#krsx-program'), 'KRSXLIB', 'no library files: the library maker');
  await tabTo('#krsx-step-add');
  await chooseFiles(
      page, () => page.keyboard.press('Enter'),
      {name: 'KRSX.DAT', mimeType: 'application/octet-stream', buffer: demo['KRSX.LB0']});
  // The page asks which series it becomes, with the focus on the question.
  await page.waitForFunction(() => document.activeElement.id === 'krsx-series-number');
  assert.equal(await page.inputValue('#krsx-series-number'), '0');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.activeElement.id === 'krsx-step-library-start');
  await page.keyboard.press('Enter');
  for (const text of ['0', '', '', '', '', '', '', '', '']) await answer(text);
  assert.equal(await page.evaluate(() => krsx.ended()), 0);
  assert.equal(
      await page.inputValue('#krsx-program'), 'KRSXMAK', 'library files: the course maker');

  // Each run that ends hands the keys on to the next step.
  await page.waitForFunction(() => document.activeElement.id === 'krsx-step-course-start');
  await page.keyboard.press('Enter');
  await answer('8');
  await answer('Y');
  while (await page.evaluate(() => krsx.waiting()) !== 'ended') {
    const screen = await page.evaluate(() => krsx.screenText());
    await answer(screen.includes('SELECT') ? 'A' : '');
  }
  assert.equal(await page.evaluate(() => krsx.ended()), 0);
  const made = (await pageFiles(page))['KRSX.MAK'];
  assert.ok(made && made.length > 0, 'the course maker made KRSX.MAK');
  await page.waitForFunction(() => document.activeElement.id === 'krsx-step-download');
  const got = await download(page, () => page.keyboard.press('Enter'));
  assert.equal(got.name, 'KRSX.DAT');
  assert.ok(Buffer.compare(got.bytes, made) === 0);
});

test('a run that ends hands the keys on only where they went to the program', async () => {
  await page.evaluate(async (files) => {
    await krsx.clearFiles();
    for (const [name, bytes] of Object.entries(files))
      await krsx.putFile(name, new Uint8Array(bytes));
  }, Object.fromEntries(Object.entries(demo).map(([name, bytes]) => [name, Array.from(bytes)])));
  const cases = [
    {what: 'typed to on the screen', focus: '#krsx-screen', then: 'krsx-step-course-start'},
    {what: 'typed to in the answer line', focus: '#krsx-answer', then: 'krsx-step-course-start'},
    {what: 'the focus elsewhere', focus: '#krsx-seed', then: 'krsx-seed'},
  ];
  for (const c of cases) {
    await page.evaluate(() => {
      krsx.start('KRSXMAK', []);
    });
    assert.equal(await page.evaluate(() => krsx.waiting()), 'line');
    await page.focus(c.focus);
    await page.evaluate(() => krsx.interrupt());
    assert.equal(await page.evaluate(() => krsx.ended()), 130);
    assert.equal(await page.evaluate(() => document.activeElement.id), c.then, c.what);
  }
});

test('keys reach the program again after a click on any page button', async () => {
  await page.evaluate(async (files) => {
    await krsx.clearFiles();
    for (const [name, bytes] of Object.entries(files))
      await krsx.putFile(name, new Uint8Array(bytes));
  }, Object.fromEntries(Object.entries(demo).map(([name, bytes]) => [name, Array.from(bytes)])));
  await page.selectOption('#krsx-program', 'KRSXMAK');
  await page.click('#krsx-start');
  const buttons = [
    {button: '#krsx-zip', downloads: true},
    {button: '#krsx-clear', says: /clear the files: not while a program runs/},
    {button: '#krsx-start', says: /Start: not while a program runs/},
    {button: '#krsx-step-editor'},
    {button: '#krsx-file-list button', downloads: true},
  ];
  for (const c of buttons) {
    assert.equal(await page.evaluate(() => krsx.waiting()), 'line');
    const click = () => page.locator(c.button).first().click();
    if (c.downloads)
      await download(page, click);
    else
      await click();
    if (c.says) assert.match(await page.textContent('#krsx-files-status'), c.says);
    if (c.button === '#krsx-step-editor') await page.click('#krsx-tab-button-programs');
    await page.keyboard.type('1');
    await page.waitForFunction(() => krsx.screenText().includes('? 1'));
    await page.keyboard.press('Backspace');
    await page.waitForFunction(() => !krsx.screenText().includes('? 1'));
  }
  await page.keyboard.press('Control+c');
  assert.equal(await page.evaluate(() => krsx.ended()), 130);
});

test('the tabs and panels have their roles, and the arrows move between the tabs', async () => {
  const roles = await page.evaluate(
      () => ({
        list: document.getElementById('krsx-tabs').getAttribute('role'),
        tabs: [...document.querySelectorAll('[role="tab"]')].map(
            (tab) => ({
              controls: tab.getAttribute('aria-controls'),
              panel:
                  document.getElementById(tab.getAttribute('aria-controls')).getAttribute('role'),
              labelled: document.getElementById(tab.getAttribute('aria-controls'))
                            .getAttribute('aria-labelledby') === tab.id,
            })),
      }));
  assert.equal(roles.list, 'tablist');
  assert.ok(roles.tabs.length >= 2);
  for (const tab of roles.tabs)
    assert.deepEqual(
        {panel: tab.panel, labelled: tab.labelled}, {panel: 'tabpanel', labelled: true});
  await page.focus('#krsx-tab-button-programs');
  await page.keyboard.press('ArrowRight');
  assert.equal(await page.evaluate(() => krsx.tabs.current()), 'editor');
  assert.equal(
      await page.evaluate(() => document.activeElement.getAttribute('aria-selected')), 'true');
  await page.keyboard.press('Home');
  assert.equal(await page.evaluate(() => krsx.tabs.current()), 'programs');
});

test('every file picker is reached by Tab and opens on Enter', async () => {
  await page.evaluate(() => krsx.clearFiles());
  const pickers = [
    {tab: 'programs', button: '#krsx-pick-button', name: 'KRSX.LB7', says: '#krsx-files-status'},
    {tab: 'editor', button: '#ked-pick-button', name: 'notes.txt', says: '#ked-status'},
    {tab: 'disk', button: '#kdisk-pick-button', name: 'broken.d88', says: '#kdisk-status'},
  ];
  for (const c of pickers) {
    await page.focus('#krsx-tab-button-' + c.tab);
    await page.keyboard.press('Enter');
    assert.equal(await page.evaluate(() => krsx.tabs.current()), c.tab);
    await tabTo(c.button);
    await chooseFiles(
        page, () => page.keyboard.press('Enter'),
        {name: c.name, mimeType: 'application/octet-stream', buffer: Buffer.alloc(5000)});
    await page.waitForFunction(
        ({says, name}) => document.querySelector(says).textContent.includes(name), c);
  }
  await page.focus('#krsx-tab-button-programs');
  await page.keyboard.press('Enter');
});

test('the text mirror of the screen equals the screen', async () => {
  await page.evaluate(async (files) => {
    await krsx.clearFiles();
    for (const [name, bytes] of Object.entries(files))
      await krsx.putFile(name, new Uint8Array(bytes));
  }, Object.fromEntries(Object.entries(demo).map(([name, bytes]) => [name, Array.from(bytes)])));
  await page.evaluate(() => {
    krsx.start('KRSXMAK', ['--seed', '3']);
  });
  for (const text of ['16', 'Y', 'N', 'Y']) {
    const waits = await page.evaluate(() => krsx.waiting());
    await page.waitForFunction(
        () => document.getElementById('krsx-screen-text').textContent === krsx.screenText());
    const mirror = await page.textContent('#krsx-screen-text');
    assert.ok(mirror.split('\n').length >= 25, 'the 25 rows');
    await page.evaluate(
        ({text, waits}) => krsx.type(waits === 'line' ? text + '\n' : text[0]), {text, waits});
  }
  await page.evaluate(() => {
    krsx.interrupt();
    return krsx.ended();
  });
});

test(
    'at 390x844 the screen is across the width, nothing scrolls sideways, touch works',
    async (t) => {
      const phone =
          await openBrowser({viewport: {width: 390, height: 844}, hasTouch: true, isMobile: true});
      try {
        const small = await openPage(phone, process.env.KRSX_PAGE);
        // Over WebDriver BiDi playwright-core gives Firefox no touch screen (hasTouch), and a tap
        // without one does nothing: there the actions are clicked, and the width is a desktop
        // window's, with a scroll bar of its own.
        if (inFirefox) t.diagnostic('Firefox: no touch over WebDriver BiDi, the actions clicked');
        const tap = (selector) => inFirefox ? small.click(selector) : small.tap(selector);
        const sideways = () => small.evaluate(
            () => document.documentElement.scrollWidth - document.documentElement.clientWidth);
        await tap('#krsx-demo');
        await small.waitForFunction(() => krsx.running());
        assert.equal(await sideways(), 0, 'the Programs tab');
        const screen = await small.locator('#krsx-screen').boundingBox();
        const across = await small.evaluate(() => document.documentElement.clientWidth);
        assert.ok(
            Math.abs(screen.width - across) <= 1, 'the screen across the width: ' + screen.width);
        assert.equal(await small.evaluate(() => krsx.waiting()), 'line');
        await tap('#krsx-answer');
        await small.fill('#krsx-answer', '16');
        await tap('#krsx-send');
        await small.waitForFunction(() => krsx.screenText().includes('16'));
        await small.evaluate(() => {
          krsx.interrupt();
          return krsx.ended();
        });
        await tap('#krsx-tab-button-editor');
        await tap('#ked-page-files');
        await small.waitForFunction(() => krsx.editor.state().libraries.length === 16);
        assert.equal(await sideways(), 0, 'the Editor tab');
        await tap('#ked-slot-1-1');
        const offer = small.locator('#ked-offers .ked-offer:not(.ked-dead-end)').first();
        await (inFirefox ? offer.click() : offer.tap());
        assert.notEqual(
            (await small.evaluate(() => krsx.editor.state())).positions[0][0].label, '');
        // Wider, as a phone held across: the rows of the screen's text are 12 pixels or more.
        await small.setViewportSize({width: 844, height: 390});
        await small.click('#krsx-tab-button-programs');
        const held = await small.locator('#krsx-screen').boundingBox();
        assert.ok(held.height / 25 >= 12, 'rows of ' + held.height / 25 + ' pixels');
        assert.deepEqual(small.krsxErrors, []);
      } finally {
        await phone.close();
      }
    });
