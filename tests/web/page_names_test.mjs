// The names of the page's files: --plan checked before the run as the native course maker checks
// it, and never outside the page's files; names the programs cannot open and files larger than
// the largest of theirs refused in words; the game's KRSX.DAT taken as a series under the number
// the player picks (the first free one by default); a finished KRSX.MAK downloaded as KRSX.DAT.
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {download, setInputFiles} from './browser.mjs';
import {closeDemoPage, nativeRun, openDemoPage} from './runs.mjs';
import {pageFiles} from './stand_in_folder.mjs';

let browser;
let page;
let demo;

before(async () => ({browser, page, demo} = await openDemoPage()));
after(() => closeDemoPage({browser, page}));

async function putOnPage(files) {
  const given =
      Object.fromEntries(Object.entries(files).map(([name, bytes]) => [name, Array.from(bytes)]));
  await page.evaluate(async (given) => {
    await krsx.clearFiles();
    for (const [name, bytes] of Object.entries(given))
      await krsx.putFile(name, new Uint8Array(bytes));
  }, given);
}

// A run that must end before its first question: its status and message.
function refusedRun(program, args) {
  return page.evaluate(async ({program, args}) => {
    const ended = krsx.start(program, args);
    if (await krsx.waiting() !== 'ended') krsx.interrupt();
    return {status: await ended, message: krsx.lastMessage};
  }, {program, args});
}

test(
    '--plan is refused before the run as natively, and never written outside the page',
    async () => {
      await putOnPage(demo);
      const cases = [
        {plan: '.', native: true},
        {plan: '..', native: true},
        {plan: 'sub/a.plan', native: true},
        {plan: '/dev/null', native: true},
        {plan: '../x.plan', native: false},
        {plan: '/tmp/x.plan', native: false},
      ];
      for (const c of cases) {
        const inPage = await refusedRun('KRSXMAK', ['--plan', c.plan]);
        assert.equal(inPage.status, 2, c.plan + ': a usage error; ' + inPage.message);
        assert.ok(inPage.message.startsWith('KRSXMAK: --plan: \'' + c.plan + '\''), inPage.message);
        if (c.native) {
          // The native course maker's words, before its usage hint.
          const native = nativeRun('KRSXMAK', {}, [], ['--plan', c.plan]);
          assert.equal(native.status, 2, c.plan);
          assert.equal(native.message.split('\n')[0], inPage.message, c.plan);
        } else {
          assert.match(inPage.message, /without a '\/'/);
        }
      }
      assert.deepEqual(Object.keys(await pageFiles(page)).sort(), Object.keys(demo).sort());
      // A plain name is taken: the run starts.
      const fine = await page.evaluate(async () => {
        const ended = krsx.start('KRSXMAK', ['--plan', 'my.plan']);
        const waits = await krsx.waiting();
        krsx.interrupt();
        await ended;
        return waits;
      });
      assert.equal(fine, 'line');
    });

test('names the programs cannot open and files too large are refused in words', async () => {
  const limit = await page.evaluate(() => krsx.module._krsx_file_limit());
  const cases = [
    {name: 'KRSX\u0000.LB0', size: 4, reason: /NUL/},
    {name: 'sub/KRSX.LB0', size: 4, reason: /"\/"/},
    {name: '..', size: 4, reason: /not a file name/},
    {name: '', size: 4, reason: /not a file name/},
    {name: 'A\u0001B', size: 4, reason: /control character/},
    {name: 'X'.repeat(256), size: 4, reason: /longer than 255 bytes/},
    {name: 'KRSX.LB0', size: limit + 1, reason: /more than the \d+ bytes/},
  ];
  for (const c of cases) {
    const message = await page.evaluate(async ({name, size}) => {
      try {
        await krsx.putFile(name, new Uint8Array(size));
        return '';
      } catch (error) {
        return error.message;
      }
    }, c);
    assert.match(message, c.reason, JSON.stringify(c.name));
  }
  assert.ok(!Object.keys(await pageFiles(page)).some((name) => name.includes('\u0000')));
  // Picked: the refusal is on the page, beside the files; the other files are put in.
  await setInputFiles(page, '#krsx-pick', [
    {name: 'BIG.BIN', mimeType: 'application/octet-stream', buffer: Buffer.alloc(limit + 1)},
    {name: 'KRSX.LB6', mimeType: 'application/octet-stream', buffer: Buffer.from('six')},
  ]);
  await page.waitForFunction(
      () => document.getElementById('krsx-files-status').textContent.includes('BIG.BIN'));
  const said = await page.textContent('#krsx-files-status');
  assert.match(said, /Put in: KRSX\.LB6/);
  assert.match(said, /BIG\.BIN: it is \d+ bytes, more than/);
  assert.ok(await page.evaluate(() => krsx.files().then((files) => !('BIG.BIN' in files))));

  // A name that differs only in case from a page file's replaces that file (the programs take
  // such names alike), its earlier bytes kept as the previous version.
  await setInputFiles(
      page, '#krsx-pick',
      {name: 'krsx.lb6', mimeType: 'application/octet-stream', buffer: Buffer.from('new six')});
  await page.waitForFunction(
      () => document.getElementById('krsx-files-status').textContent.includes('as KRSX.LB6'));
  const files = await pageFiles(page);
  assert.ok(!('krsx.lb6' in files));
  assert.equal(files['KRSX.LB6'].toString(), 'new six');
  assert.equal(
      await page.evaluate(() => new TextDecoder().decode(krsx.previous()['KRSX.LB6'])), 'six');
});

test(
    'KRSX.DAT put in becomes the series the player names, the first free one by default',
    async () => {
      await putOnPage({'KRSX.LB0': demo['KRSX.LB0'], 'krsx.lb2': Buffer.from('two')});
      const game = demo['KRSX.LB1'];
      await setInputFiles(
          page, '#krsx-pick',
          {name: 'krsx.dat', mimeType: 'application/octet-stream', buffer: game});
      await page.waitForSelector('#krsx-name-series:not([hidden])');
      assert.equal(await page.inputValue('#krsx-series-number'), '1', 'the first free number');
      assert.match(
          await page.textContent('#krsx-series-number option[value="2"]'), /replaces krsx\.lb2/);
      assert.match(await page.textContent('#krsx-name-series-text'), /krsx\.dat .* game's series/);
      // Taken as another number: series 2, under the name the page already has for it.
      await page.selectOption('#krsx-series-number', '2');
      await page.click('#krsx-name-series-store');
      await page.waitForFunction(() => krsx.files().then((files) => files['krsx.lb2'].length > 3));
      const files = await pageFiles(page);
      assert.deepEqual(Object.keys(files).sort(), ['KRSX.LB0', 'krsx.lb2']);
      assert.ok(Buffer.compare(files['krsx.lb2'], game) === 0);
      assert.match(await page.textContent('#krsx-files-status'), /stored as krsx\.lb2: series 2/);
      assert.equal(await page.isHidden('#krsx-name-series'), true);

      // A finished series downloads as itself and as KRSX.DAT for the game.
      await page.evaluate(
          (bytes) => krsx.putFile('KRSX.MAK', new Uint8Array(bytes)), Array.from(game));
      const asGame = await download(
          page,
          () => page.click('#krsx-file-list button[aria-label^="download KRSX.MAK as KRSX.DAT"]'));
      assert.equal(asGame.name, 'KRSX.DAT');
      assert.ok(Buffer.compare(asGame.bytes, game) === 0);
      const itself = await download(
          page, () => page.click('#krsx-file-list button[aria-label="download KRSX.MAK"]'));
      assert.equal(itself.name, 'KRSX.MAK');
    });
