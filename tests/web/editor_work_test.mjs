// The Editor keeps the player's work and reads their files as the programs do: two library
// names that differ only in case give the file KRSXMAK and krsxtool read (the plan builds with
// krsxtool to the same bytes); a plan larger than krsxtool takes is refused; the plan, the
// position and the set's names stay across a reload, and leaving with unsaved changes asks;
// the tools and their status stay in view at 1366x768; the offers are a list whose selected
// piece assistive technology can tell.
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import {readFileSync, writeFileSync} from 'node:fs';
import {join} from 'node:path';
import {download, inFirefox, openBrowser, openPage, setInputFiles} from './browser.mjs';
import {demoFolder, folderFiles, putFiles, removeFolder, tempFolder, tools} from './runs.mjs';

let browser;
let page;
let folder;
let demo;

before(async () => {
  browser = await openBrowser();
  page = await openPage(browser, process.env.KRSX_PAGE);
  folder = demoFolder(true);
  demo = folderFiles(folder);
});

after(async () => {
  assert.deepEqual(page.krsxErrors, [], 'errors in the page');
  await browser.close();
  removeFolder(folder);
});

const editor = (call, ...args) =>
    page.evaluate(({call, args}) => krsx.editor[call](...args), {call, args});

async function openSet(files) {
  const given =
      Object.fromEntries(Object.entries(files).map(([name, bytes]) => [name, Array.from(bytes)]));
  // What the editor said on opening the set (before the plan is emptied for the test).
  return page.evaluate(async (given) => {
    await krsx.clearFiles();
    for (const [name, bytes] of Object.entries(given))
      await krsx.putFile(name, new Uint8Array(bytes));
    krsx.tabs.show('editor');
    await krsx.editor.open();
    const said = document.getElementById('ked-status').textContent;
    krsx.editor.loadPlan('');
    return said;
  }, given);
}

test(
    'of two library names that differ only in case the editor reads the one the programs read',
    async () => {
      // The other file of the pair holds another course, so reading it would give other pieces.
      const cases = [
        {names: ['KRSXLIB.M01', 'krsxlib.m01'], read: 'KRSXLIB.M01'},
        {names: ['krsxlib.m01', 'KRSXLIB.m01'], read: 'KRSXLIB.m01'},
      ];
      for (const c of cases) {
        const other = c.names.find((name) => name !== c.read);
        const files = {...demo};
        delete files['KRSXLIB.M01'];
        files[c.read] = demo['KRSXLIB.M01'];
        files[other] = demo['KRSXLIB.M02'];
        assert.match(
            await openSet(files),
            new RegExp('differ only in case: ' + c.read.replace('.', '\\.') + ' is read'));
        await editor('fill', 7);
        const plan = await editor('plan');
        const built =
            Buffer.from(await page.evaluate(async () => Array.from(await krsx.editor.build())));
        const here = tempFolder();
        try {
          putFiles(here, files);
          writeFileSync(join(here, 'check.plan'), plan);
          const native = spawnSync(
              tools.krsxtool, ['build', 'check.plan', '.', '-o', 'check.mak'],
              {cwd: here, encoding: 'utf8'});
          assert.equal(native.status, 0, native.stdout + native.stderr);
          assert.ok(
              Buffer.compare(readFileSync(join(here, 'check.mak')), built) === 0,
              c.names.join(' and ') + ': the editor\'s KRSX.MAK is krsxtool build\'s');
        } finally {
          removeFolder(here);
        }
      }
    });

test(
    'files picked for the library set that are not library files are left out in words',
    async () => {
      await openSet(demo);
      await setInputFiles(page, '#ked-pick', [
        {name: 'KRSXLIB.M03', mimeType: 'application/octet-stream', buffer: demo['KRSXLIB.M03']},
        {name: 'notes.txt', mimeType: 'text/plain', buffer: Buffer.from('mine')},
      ]);
      await page.waitForFunction(
          () => /left out, not library files .*: notes\.txt/.test(
              document.getElementById('ked-status').textContent));
      assert.equal((await editor('state')).libraries.length, 16);
      await setInputFiles(
          page, '#ked-pick', {name: 'other.bin', mimeType: 'text/plain', buffer: Buffer.from('x')});
      await page.waitForFunction(
          () => /other\.bin/.test(document.getElementById('ked-status').textContent));
      assert.equal(
          await page.evaluate(
              () => document.getElementById('ked-status').classList.contains('ked-refused')),
          true);
    });

test('a plan larger than a plan may be is refused in words, the plan kept', async () => {
  await openSet(demo);
  await editor('fill', 3);
  const before = await editor('plan');
  const limit = await page.evaluate(() => krsx.module._krsx_plan_limit());
  const refused = await page.evaluate((size) => {
    try {
      krsx.editor.loadPlan('#'.repeat(size));
      return '';
    } catch (error) {
      return error.message;
    }
  }, limit + 1);
  assert.match(refused, new RegExp('more than the ' + limit + ' bytes a plan may have'));
  await setInputFiles(
      page, '#ked-plan-file',
      {name: 'big.plan', mimeType: 'text/plain', buffer: Buffer.alloc(limit + 1, 35)});
  await page.waitForFunction(
      () => /big\.plan: it is \d+ bytes/.test(document.getElementById('ked-status').textContent));
  assert.equal(await editor('plan'), before);
});

test('the plan, the position and the set stay across a reload; leaving unsaved asks', async () => {
  await openSet(demo);
  await editor('fill', 11);
  await page.click('#ked-slot-3-4');
  const plan = await editor('plan');
  // The reload is the user's, who answers that they leave: over WebDriver BiDi playwright-core
  // neither answers the question on a reload nor sees the reload end, so in Firefox the page is
  // left as if answered (the question itself is asked below, on closing).
  if (inFirefox) {
    await page.evaluate(
        () => window.addEventListener(
            'beforeunload', (event) => event.stopImmediatePropagation(), {capture: true}));
  }
  await page.reload();
  await page.evaluate(() => krsx.ready);
  await page.click('#krsx-tab-button-editor');
  await page.waitForFunction(() => krsx.editor.state().libraries.length === 16);
  await page.waitForFunction((plan) => krsx.editor.plan() === plan, plan);
  assert.deepEqual(await editor('selected'), {course: 3, position: 4});
  assert.equal(await editor('unsaved'), true);

  // Leaving asks while the changes are not saved, not once they are.
  await page.click('#ked-slot-1-1');  // the browser asks only after the user did something
  if (inFirefox) {
    // Over WebDriver BiDi playwright-core fails on the events of a close that asks: in Firefox
    // the page is asked as the browser asks it when the tab closes.
    const asks = () => page.evaluate(() => {
      const leaving = new Event('beforeunload', {cancelable: true});
      window.dispatchEvent(leaving);
      return leaving.defaultPrevented;
    });
    assert.equal(await asks(), true, 'leaving asks while the changes are not saved');
    await download(page, () => page.click('#ked-save-plan'));
    assert.equal(await asks(), false, 'leaving does not ask once they are saved');
    assert.equal(await editor('unsaved'), false);
    return;
  }
  const asked = new Promise((resolve) => page.once('dialog', (dialog) => {
    resolve(dialog.type());
    dialog.dismiss();
  }));
  await page.close({runBeforeUnload: true});
  assert.equal(await asked, 'beforeunload');
  assert.equal(page.isClosed(), false, 'the page stays when the question is declined');
  await download(page, () => page.click('#ked-save-plan'));
  assert.equal(await editor('unsaved'), false);
});

test('the tools and their status stay in view at 1366x768', async () => {
  await page.setViewportSize({width: 1366, height: 768});
  await openSet(demo);
  await page.click('#ked-slot-8-10');
  await page.evaluate(() => window.scrollTo(0, document.body.scrollHeight));
  // Refused: the courses are empty. Over WebDriver BiDi playwright-core scrolls a button that
  // stays in view (sticky) to its place at the top before it clicks: in Firefox the click is
  // given where the page is.
  const saveSeries = page.locator('#ked-save-series');
  await (inFirefox ? saveSeries.dispatchEvent('click') : saveSeries.click());
  await page.waitForFunction(
      () => document.getElementById('ked-status').classList.contains('ked-refused'));
  for (const selector of ['#ked-status', '#ked-save-series', '#ked-undo']) {
    const box = await page.locator(selector).boundingBox();
    assert.ok(
        box && box.y >= 0 && box.y + box.height <= 768,
        selector + ' in view: ' + JSON.stringify(box));
  }
  assert.ok(await page.evaluate(() => window.scrollY > 0), 'the page was scrolled');
  await page.setViewportSize({width: 1400, height: 1000});
});

test('the offers are a list whose selected piece is told', async () => {
  await openSet(demo);
  await page.click('#ked-slot-1-1');
  const told = () => page.evaluate(() => {
    const list = document.getElementById('ked-offers');
    const selected = [...list.querySelectorAll('[role="option"][aria-selected="true"]')];
    return {
      role: list.getAttribute('role'),
      selected: selected.map((option) => option.id),
      marked: [...list.querySelectorAll('.ked-current')].map((option) => option.id),
      active: list.getAttribute('aria-activedescendant'),
      label: selected.length ? selected[0].getAttribute('aria-label') : '',
    };
  });
  let now = await told();
  assert.equal(now.role, 'listbox');
  assert.equal(now.selected.length, 1);
  assert.deepEqual(now.selected, now.marked);
  assert.equal(now.active, now.selected[0]);
  await page.focus('#ked-offers');
  await page.keyboard.press('ArrowDown');
  const moved = await told();
  assert.notEqual(moved.selected[0], now.selected[0]);
  assert.deepEqual(moved.selected, moved.marked);
  assert.equal(moved.active, moved.selected[0]);
  assert.match(moved.label, /^M\d\d-\d+R?, entry [01]{3}, exit [01]{3}/);
  now = moved;
});
