// Nothing of the player's is lost in the page: an opened folder gets exactly what a run wrote and
// deleted (not the demo's files, not files put on the page); the demo never replaces a player's
// file without asking; every file a run or a button replaced or deleted comes back from its
// previous version; a file picked while a program runs is put in after it, and the same file
// can be picked again.
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {noFolderAccess, setInputFiles} from './browser.mjs';
import {assertSameFiles, closeDemoPage, openDemoPage} from './runs.mjs';
import {folderNow, installFolder, pageFiles, typedRun} from './stand_in_folder.mjs';

let browser;
let page;
let demo;

before(async () => ({browser, page, demo} = await openDemoPage()));
after(() => closeDemoPage({browser, page}));

const kAllCourses = ['0', '', '', '', '', '', '', '', ''];  // KRSXLIB: series 0, every course
const mine = (text) => Buffer.from(text);

async function putOnPage(files) {
  const given =
      Object.fromEntries(Object.entries(files).map(([name, bytes]) => [name, Array.from(bytes)]));
  await page.evaluate(async (given) => {
    for (const [name, bytes] of Object.entries(given))
      await krsx.putFile(name, new Uint8Array(bytes));
  }, given);
}

async function previousVersions() {
  const held = await page.evaluate(
      () => Object.fromEntries(
          Object.entries(krsx.previous()).map(([name, bytes]) => [name, Array.from(bytes)])));
  return Object.fromEntries(
      Object.entries(held).map(([name, bytes]) => [name, Buffer.from(bytes)]));
}

async function freshPage() {
  await page.evaluate(async () => {
    await krsx.clearFiles();
    await krsx.forgetPrevious();
  });
}

test(
    'an opened folder gets exactly the files a run wrote, whatever the page holds besides',
    {skip: noFolderAccess}, async () => {
      await freshPage();
      const initial = {
        'KRSX.LB0': demo['KRSX.LB0'],
        'KRSX.LB1': mine('the player\'s own series'),
        'KRSX.MAK': mine('an old series'),
        'KRSXLIB.M05': mine('a library made before'),
        'NOTES.TXT': mine('mine'),
      };
      await installFolder(page, initial);
      await page.click('#krsx-folder');
      await page.waitForFunction(
          () => document.getElementById('krsx-folder-name').textContent.includes('series'));
      // The demo's files replace some of the page's copies, and a file is dropped on the page.
      await page.evaluate(() => krsx.demo(1, {replace: true}));
      await putOnPage({'DROPPED.BIN': mine('dropped on the page')});

      assert.equal(await typedRun(page, 'KRSXLIB', kAllCourses), 0);
      const written = [
        'KRSXLIB.HED', 'KRSXLIB.M01', 'KRSXLIB.M02', 'KRSXLIB.M03', 'KRSXLIB.M04', 'KRSXLIB.M05',
        'KRSXLIB.M06', 'KRSXLIB.M07', 'KRSXLIB.M08'
      ];
      await page.waitForFunction((count) => window.standInWrites.length >= count, written.length);
      assert.deepEqual(
          (await page.evaluate(() => window.standInWrites)).sort(), written,
          'the folder is written only where the run wrote');
      const folder = await folderNow(page);
      const onPage = await pageFiles(page);
      const expected = {...initial};
      for (const name of written) expected[name] = onPage[name];
      assertSameFiles(assert, folder, expected, 'the folder after the run');
    });

test(
    'a restore reaches an opened folder as a run\'s write-back does: that file alone',
    {skip: noFolderAccess}, async () => {
      await freshPage();
      const initial = {...demo, 'KRSX.MAK': mine('my only copy'), 'NOTES.TXT': mine('mine')};
      await installFolder(page, initial);
      await page.click('#krsx-folder');
      await page.waitForFunction(
          () => document.getElementById('krsx-folder-name').textContent.includes('series'));
      // Files changed on the page alone, each with a previous version of its own.
      await putOnPage({'NOTES.TXT': mine('changed on the page'), 'DROPPED.BIN': mine('dropped')});
      assert.equal(await typedRun(page, 'KRSXMAK', ['8', 'Y', ...Array(8).fill('A'), '', '']), 0);
      await page.waitForFunction(() => window.standInWrites.includes('KRSX.MAK'));
      assert.notEqual((await folderNow(page))['KRSX.MAK'].toString(), 'my only copy');

      await page.evaluate(() => {
        window.standInWrites = [];
      });
      await page.click(
          '#krsx-previous-list button[aria-label="restore the previous version of KRSX.MAK"]');
      await page.waitForFunction(() => window.standInWrites.length > 0);
      assert.deepEqual(await page.evaluate(() => window.standInWrites), ['KRSX.MAK']);
      assertSameFiles(assert, await folderNow(page), initial, 'the folder after the restore');
    });

test('the demo asks before it replaces a player\'s file, naming each, and keeps them', async () => {
  await freshPage();
  const players = {
    'KRSX.LB0': mine('my series'),
    'KRSXLIB.M01': mine('my library'),
    'NOTES.TXT': mine('mine')
  };
  await putOnPage(players);
  const refused = await page.evaluate(async () => {
    try {
      await krsx.demo();
      return '';
    } catch (error) {
      return error.message;
    }
  });
  assert.match(refused, /KRSX\.LB0, KRSXLIB\.M01/, 'the call names the files it would replace');
  assertSameFiles(assert, await pageFiles(page), players, 'after the refused call');

  // Declined: nothing changes, and the page says so.
  let asked = '';
  page.once('dialog', (dialog) => {
    asked = dialog.message();
    return dialog.dismiss();
  });
  await page.click('#krsx-demo');
  await page.waitForFunction(
      () => document.getElementById('krsx-files-status').textContent.includes('not put in'));
  assert.match(asked, /KRSX\.LB0, KRSXLIB\.M01/);
  assert.equal(await page.evaluate(() => krsx.running()), false, 'no run started');
  assertSameFiles(assert, await pageFiles(page), players, 'after the declined question');

  // Accepted: the demo's files are there, the player's are previous versions, restored byte for
  // byte (the demo's then kept in their place).
  page.once('dialog', (dialog) => dialog.accept());
  await page.click('#krsx-demo');
  await page.waitForFunction(() => krsx.running());
  await page.evaluate(() => {
    krsx.interrupt();
    return krsx.ended();
  });
  const kept = await previousVersions();
  assertSameFiles(
      assert, {'KRSX.LB0': kept['KRSX.LB0'], 'KRSXLIB.M01': kept['KRSXLIB.M01']},
      {'KRSX.LB0': players['KRSX.LB0'], 'KRSXLIB.M01': players['KRSXLIB.M01']},
      'the previous versions');
  await page.click(
      '#krsx-previous-list button[aria-label="restore the previous version of KRSX.LB0"]');
  await page.evaluate(() => krsx.restore('KRSXLIB.M01'));
  const after = await pageFiles(page);
  for (const name of Object.keys(players))
    assert.ok(Buffer.compare(after[name], players[name]) === 0, name + ' is the player\'s again');
  assert.ok(Buffer.compare((await previousVersions())['KRSX.LB0'], demo['KRSX.LB0']) === 0);

  // Beside files it does not replace, the demo does not ask.
  await freshPage();
  await putOnPage({'NOTES.TXT': mine('mine')});
  page.once('dialog', () => assert.fail('the demo asked though it replaces nothing'));
  await page.click('#krsx-demo');
  await page.waitForFunction(() => krsx.running());
  await page.evaluate(() => {
    krsx.interrupt();
    return krsx.ended();
  });
  page.removeAllListeners('dialog');
  assert.equal((await pageFiles(page))['NOTES.TXT'].toString(), 'mine');
});

test(
    'every file a run or a button replaced or deleted is restorable, also after a reload',
    async () => {
      const cases = [
        {
          what: 'a finished course maker replaces the KRSX.MAK of the run before',
          files: {...demo, 'KRSX.MAK': mine('the only copy of my series')},
          act: () => typedRun(page, 'KRSXMAK', ['8', 'Y', ...Array(8).fill('A'), '', '']),
          name: 'KRSX.MAK',
        },
        {
          what: 'the library maker writes over a library file',
          files: {'KRSX.LB0': demo['KRSX.LB0'], 'KRSXLIB.M03': mine('an older library')},
          act: () => typedRun(page, 'KRSXLIB', kAllCourses),
          name: 'KRSXLIB.M03',
        },
        {
          what: 'clear the files',
          files: {'KRSX.LB4': mine('series four')},
          act: () => page.click('#krsx-clear'),
          name: 'KRSX.LB4',
        },
        {
          what: 'a file put in under the same name',
          files: {'KRSX.LB5': mine('series five')},
          act: () => page.evaluate(() => krsx.putFile('KRSX.LB5', 'another')),
          name: 'KRSX.LB5',
        },
      ];
      for (const c of cases) {
        await freshPage();
        await putOnPage(c.files);
        await c.act();
        await page.waitForFunction(
            (name) => name in krsx.previous() &&
                document.querySelector('#krsx-previous-list button[aria-label$=" ' + name + '"]'),
            c.name);
        await page.reload();
        await page.evaluate(() => krsx.ready);
        await page.click(
            '#krsx-previous-list button[aria-label="restore the previous version of ' + c.name +
            '"]');
        await page.waitForFunction(
            ({name, size}) =>
                krsx.files().then((files) => files[name] && files[name].length === size),
            {name: c.name, size: c.files[c.name].length});
        assert.ok(Buffer.compare((await pageFiles(page))[c.name], c.files[c.name]) === 0, c.what);
      }
      await page.click('#krsx-forget');
      await page.waitForFunction(() => Object.keys(krsx.previous()).length === 0);
      assert.equal(await page.isHidden('#krsx-previous-box'), true);
    });

test(
    'a file picked while a program runs is put in after the run, and one can be picked again',
    async () => {
      await freshPage();
      await putOnPage(demo);
      const file = {
        name: 'KRSX.LB3',
        mimeType: 'application/octet-stream',
        buffer: mine('series 3')
      };
      await page.evaluate(() => {
        krsx.start('KRSXMAK', []);
      });
      assert.equal(await page.evaluate(() => krsx.waiting()), 'line');
      await setInputFiles(page, '#krsx-pick', file);
      await page.waitForFunction(
          () => document.getElementById('krsx-files-status')
                    .textContent.includes('when the program has ended'));
      assert.ok(!('KRSX.LB3' in (await pageFiles(page))), 'not while the program runs');
      await page.evaluate(() => {
        krsx.interrupt();
        return krsx.ended();
      });
      await page.waitForFunction(() => krsx.files().then((files) => 'KRSX.LB3' in files));

      // The same file picked again, after the files were cleared: it is there again.
      await page.click('#krsx-clear');
      await page.waitForFunction(() => krsx.files().then((files) => !('KRSX.LB3' in files)));
      await setInputFiles(page, '#krsx-pick', file);
      await page.waitForFunction(() => krsx.files().then((files) => 'KRSX.LB3' in files));
      assert.equal((await pageFiles(page))['KRSX.LB3'].toString(), 'series 3');
    });
