// The page's screen and files: its screenshot of a screen with a preview equals the window
// renderer's picture of the same screen; the files stay in the browser's storage across a
// reload until cleared; a file and all files (as a zip) download with their bytes.
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import {readFileSync} from 'node:fs';
import {join} from 'node:path';
import {comparePictures, download, noFolderAccess} from './browser.mjs';
import {assertSameFiles, check, closeDemoPage, openDemoPage, pageRun, putFiles, removeFolder, tempFolder, tools} from './runs.mjs';
import {folderNow, installFolder, pageFiles, typedRun} from './stand_in_folder.mjs';

let browser;
let page;
let demo;

before(async () => ({browser, page, demo} = await openDemoPage()));
after(() => closeDemoPage({browser, page}));

test('a screenshot equals the window renderer\'s picture of the same screen', async () => {
  const cases = [
    {program: 'KRSXMAK', answers: ['16', 'Y'], args: ['--seed', '1']},  // the first preview
    {program: 'KRSXMAK', answers: ['16', 'Y', 'N', 'N', 'Y'], args: ['--seed', '1']},
    {program: 'KRSXLIB', answers: ['0'], args: []},
  ];
  for (const c of cases) {
    const folder = tempFolder();
    try {
      putFiles(folder, demo);
      const picture = join(folder, 'native.png');
      check(
          spawnSync(
              tools.screenPicture, [c.program, folder, picture, ...c.answers], {encoding: 'utf8'}),
          'screen_picture');
      const native = 'data:image/png;base64,' + readFileSync(picture).toString('base64');
      // The page waits for the next answer; its screen then is the native screen when the
      // answers ran out.
      const run = await pageRun(
          page, c.program, demo, c.answers, c.args,
          {interruptAfter: c.answers.length, screenshot: true});
      const compared = await comparePictures(page, run.shot, native);
      assert.deepEqual(compared.sizes, [640, 400, 640, 400]);
      assert.ok(compared.colours > 2, 'the screen shows text and pixels');
      assert.equal(compared.differing, 0, c.program + ' ' + c.answers.join(','));
    } finally {
      removeFolder(folder);
    }
  }
});

test('the files stay in the browser\'s storage across a reload until cleared', async () => {
  const bytes = Buffer.from([0, 1, 2, 0xff, 0x81, 0x40]);
  await page.evaluate(async (data) => {
    await krsx.clearFiles();
    await krsx.putFile('KRSX.LB7', new Uint8Array(data));
    await krsx.demo();
  }, Array.from(bytes));
  await page.reload();
  await page.evaluate(() => krsx.ready);
  const kept = await page.evaluate(async () => {
    const files = await krsx.files();
    return {
      names: Object.keys(files),
      lb7: Array.from(files['KRSX.LB7'] || []),
      m16: (files['KRSXLIB.M16'] || []).length
    };
  });
  assert.ok(kept.names.includes('KRSXLIB.HED'));
  assert.deepEqual(kept.lb7, Array.from(bytes));
  assert.equal(kept.m16, demo['KRSXLIB.M16'].length);
  await page.evaluate(() => krsx.clearFiles());
  await page.reload();
  assert.deepEqual(
      await page.evaluate(async () => {
        await krsx.ready;
        return Object.keys(await krsx.files());
      }),
      []);
});

// The stored entries of a zip file.
function unzip(bytes) {
  const files = {};
  let at = 0;
  while (bytes.readUInt32LE(at) === 0x04034b50) {
    const size = bytes.readUInt32LE(at + 18);
    const nameLength = bytes.readUInt16LE(at + 26);
    const extra = bytes.readUInt16LE(at + 28);
    const name = bytes.subarray(at + 30, at + 30 + nameLength).toString('utf8');
    const start = at + 30 + nameLength + extra;
    files[name] = bytes.subarray(start, start + size);
    at = start + size;
  }
  return files;
}

test('a file and all files download with their bytes', async () => {
  await page.evaluate(async () => {
    await krsx.clearFiles();
    await krsx.demo();
  });
  const zip = await download(page, () => page.click('#krsx-zip'));
  const zipped = unzip(zip.bytes);
  assertSameFiles(assert, zipped, demo, 'the zip');
  const link = page.locator('#krsx-file-list button', {hasText: 'KRSXLIB.M03'});
  const one = await download(page, () => link.click());
  assert.equal(one.name, 'KRSXLIB.M03');
  assert.ok(Buffer.compare(one.bytes, demo['KRSXLIB.M03']) === 0);
});

// The page's own controls: Start, keys typed on the screen, the on-screen input, Ctrl-C.
test('the keyboard, the on-screen input and Ctrl-C answer the program as typed keys', async () => {
  await page.evaluate(async () => {
    await krsx.clearFiles();
    await krsx.demo();
  });
  await page.selectOption('#krsx-program', 'KRSXMAK');
  await page.click('#krsx-start');
  assert.equal(await page.evaluate(() => krsx.waiting()), 'line');
  await page.focus('#krsx-screen');
  await page.keyboard.type('17');
  await page.keyboard.press('Backspace');
  await page.keyboard.type('6');
  assert.equal(await page.evaluate(() => krsx.waiting()), 'line', 'the keys are taken');
  assert.ok(
      (await page.evaluate(() => krsx.screenText())).includes('(8〜80)? 16'),
      'typed and corrected on the screen');
  await page.keyboard.press('Enter');
  assert.equal(await page.evaluate(() => krsx.waiting()), 'line');
  await page.fill('#krsx-answer', 'Y');
  await page.click('#krsx-send');
  assert.equal(await page.evaluate(() => krsx.waiting()), 'line');
  assert.ok(
      (await page.evaluate(() => krsx.screenText())).includes('SELECT ?'), 'the piece search asks');
  await page.focus('#krsx-screen');
  await page.keyboard.press('Control+c');
  assert.equal(await page.evaluate(() => krsx.ended()), 130);
  await page.waitForFunction(
      () => document.getElementById('krsx-status').textContent.includes('status 130'));
  assert.match(await page.textContent('#krsx-status'), /status 130.*KRSXMAK: interrupted/);
  assert.ok(
      !(await page.evaluate(async () => Object.keys(await krsx.files()))).includes('KRSX.MAK'));
});

// A folder opened where the browser allows it (a stand-in for the browser's folder access): its
// files become the page's; what a run writes is written into it and what a run deletes is
// deleted there, and nothing else.
test(
    'an opened folder is read in and what a run writes and deletes goes back into it',
    {skip: noFolderAccess}, async () => {
      await installFolder(page, {
        'KRSX.LB0': demo['KRSX.LB0'],
        'KRSX.MAK': Buffer.from('an old series'),
        'NOTES.TXT': Buffer.from('mine')
      });
      await page.click('#krsx-folder');
      await page.waitForFunction(
          () => document.getElementById('krsx-folder-name').textContent.includes('series'));
      assert.deepEqual(
          await page.evaluate(async () => Object.keys(await krsx.files())),
          ['KRSX.LB0', 'KRSX.MAK', 'NOTES.TXT']);

      assert.equal(await typedRun(page, 'KRSXLIB', ['0', '', '', '', '', '', '', '', '']), 0);
      await page.waitForFunction(() => window.standInFolder.has('KRSXLIB.M08'));
      let folder = await folderNow(page);
      assertSameFiles(assert, folder, await pageFiles(page), 'the folder after KRSXLIB');
      assert.ok(
          Buffer.compare(folder['KRSXLIB.M01'], demo['KRSXLIB.M01']) === 0,
          'the library as krsxtool demo makes it');

      // Without a header file the course maker stops, and the earlier series stays as it was: in
      // the page and in the folder.
      await page.evaluate(() => krsx.removeFile('KRSXLIB.HED'));
      const earlier = folder['KRSX.MAK'];
      assert.equal(await typedRun(page, 'KRSXMAK', ['8', 'Y', '']), 0);
      folder = await folderNow(page);
      assert.ok(Buffer.compare(folder['KRSX.MAK'], earlier) === 0, 'the earlier series is kept');
      assert.ok(folder['KRSXLIB.HED'], 'a file the page let go of, not a run, stays in the folder');
      assert.equal(folder['NOTES.TXT'].toString(), 'mine');
    });

test('one click on the demo starts the course maker on the demo files', async () => {
  await page.evaluate(() => krsx.clearFiles());
  await page.click('#krsx-demo');
  // The click's handler puts the files in first: the run starts a moment later.
  await page.waitForFunction(() => krsx.running());
  assert.equal(await page.evaluate(() => krsx.waiting()), 'line');
  const files = await page.evaluate(async () => Object.keys(await krsx.files()));
  assert.deepEqual(files.sort(), Object.keys(demo).sort());
  assert.ok(
      (await page.evaluate(() => krsx.screenText())).includes('KRSXMAK.EXE'),
      'the course maker asks');
  assert.match(
      await page.textContent('#krsx-status'),
      /KRSXMAK waits for an answer — the demo: answer 16/);
  await page.evaluate(() => {
    krsx.interrupt();
    return krsx.ended();
  });
});
