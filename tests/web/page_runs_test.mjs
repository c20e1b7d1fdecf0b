// Both programs run in the page as a user runs them (answers typed once the program waits),
// beside the native programs given the same answers: the exit status, the failure message and
// every byte of every file they leave must be the same.
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import {join} from 'node:path';
import {openBrowser, openPage} from './browser.mjs';
import {assertSameFiles, check, demoFolder, folderFiles, nativeRun, pageRun, removeFolder, tempFolder, tools} from './runs.mjs';

let browser;
let page;
let demo;    // the demo's two series and their library set
let series;  // the demo's two series alone

before(async () => {
  browser = await openBrowser();
  page = await openPage(browser, process.env.KRSX_PAGE);
  const withLibraries = demoFolder(true);
  demo = folderFiles(withLibraries);
  removeFolder(withLibraries);
  series = {'KRSX.LB0': demo['KRSX.LB0'], 'KRSX.LB1': demo['KRSX.LB1']};
});

after(async () => {
  assert.deepEqual(page.krsxErrors, [], 'errors in the page');
  await browser.close();
});

async function sameAsNative(program, files, answers, args = []) {
  const native = nativeRun(program, files, answers, args);
  const inPage = await pageRun(page, program, files, answers, args);
  assert.equal(inPage.ranOut, false, 'the page asked for more answers than the native run took');
  assert.equal(inPage.status, native.status, 'status; page message: ' + inPage.message);
  assert.equal(inPage.message, native.message);
  assertSameFiles(
      assert, inPage.files, native.files, program + ' ' + answers.slice(0, 3).join(','));
  return {native, inPage};
}

// A damaged series, made by the generator.
function damagedSeries(damage) {
  const folder = tempFolder();
  try {
    check(
        spawnSync(
            tools.krsxgen, ['--seed', '3', '--damage', damage, join(folder, 'KRSX.LB2')],
            {encoding: 'utf8'}),
        'krsxgen');
    return folderFiles(folder);
  } finally {
    removeFolder(folder);
  }
}

test('KRSXLIB converts a generated series into the same library files', async () => {
  for (const digit of ['0', '1']) {
    const {native} = await sameAsNative('KRSXLIB', series, [digit, '', '', '', '', '', '', '', '']);
    assert.equal(native.status, 0);
    assert.ok(native.files['KRSXLIB.M0' + (digit === '0' ? '1' : '9')], 'a library file was made');
  }
});

test('KRSXLIB on damaged series ends, asks and refuses as natively', async () => {
  const cases = [
    {damage: 'truncate=md2:100', answers: ['2', '', '', '', '', '', '', '', '']},
    {damage: 'missing=md3', answers: ['2', '', '', '', '', '', '', '', '']},
    {damage: 'map-error=md1:50', answers: ['2', '', 'Q']},
    {damage: 'map-error=md1:50', answers: ['2', '', '', '', '', '', '', '', '', '', '']},
    {damage: 'wrong-length=md1', answers: ['2', '', '', '', '', '', '', '', '']},
  ];
  for (const c of cases) {
    const {native, inPage} = await sameAsNative('KRSXLIB', damagedSeries(c.damage), c.answers);
    const lastLine =
        native.transcript.split('\n').map((line) => line.trim()).filter(Boolean).pop() || '';
    // The transcript is Shift-JIS read as Latin-1 here: compare only what is ASCII in it.
    if (/^[\x20-\x7e]+$/.test(lastLine))
      assert.ok(
          inPage.screen.includes(lastLine.replace(/\?$/, '').trim()), c.damage + ': ' + lastLine);
  }
});

test(
    'KRSXMAK on missing and damaged library files says and makes what it does natively',
    async () => {
      const without = (name) =>
          Object.fromEntries(Object.entries(demo).filter(([file]) => file !== name));
      const replaced = (name, bytes) => ({...demo, [name]: bytes});
      const garbled = Buffer.from(demo['KRSXLIB.M01']);
      garbled.fill(0x58, 0, 200);
      const cases = [
        {what: 'no header file', files: without('KRSXLIB.HED'), answers: ['16', 'Y', '']},
        {
          what: 'a library cut short',
          files: replaced('KRSXLIB.M01', demo['KRSXLIB.M01'].subarray(0, 100)),
          answers: ['16', 'Y', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', '']
        },
        {
          what: 'a library with a garbled piece header',
          files: replaced('KRSXLIB.M01', garbled),
          answers: ['16', 'Y', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', '']
        },
        {
          what: 'an empty library',
          files: replaced('KRSXLIB.M05', Buffer.alloc(0)),
          answers: ['16', 'Y', 'N', 'N', 'Y', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', '']
        },
        {
          what: 'fewer libraries than counted',
          files: without('KRSXLIB.M16'),
          answers: ['16', 'Y', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', '']
        },
      ];
      for (const c of cases) await sameAsNative('KRSXMAK', c.files, c.answers, ['--seed', '5']);
    });

test('KRSXMAK seeded AUTO runs make the same series and plan', async () => {
  for (const seed of ['1', '77', '4000000000']) {
    const answers = ['16', 'Y', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', ''];
    const {native} =
        await sameAsNative('KRSXMAK', demo, answers, ['--seed', seed, '--plan', 'SERIES.PLN']);
    assert.equal(native.status, 0);
    assert.ok(
        native.files['KRSX.MAK'] && native.files['SERIES.PLN'], 'KRSX.MAK and the plan were made');
  }
});

test('KRSXMAK manual runs with NEXT and JUMP make the same series', async () => {
  const patterns = [
    (i) => (i % 3 === 1 ? 'N' : 'Y'),
    (i) =>
        (i % 7 === 3 ? '9' :
             i % 2   ? 'Y' :
                       'N'),
  ];
  for (const pattern of patterns) {
    const answers = ['16', 'Y'];
    for (let i = 0; i < 600; i++) answers.push(pattern(i));
    const {native} = await sameAsNative('KRSXMAK', demo, answers);
    assert.equal(native.status, 0, native.message);
  }
});

// Ctrl-C at a wait ends the run as the end of input at that wait ends it natively (both are
// abnormal ends): the same files stay, the unfinished one is gone; Ctrl-C while AUTO works
// leaves no KRSX.MAK either.
test('an interrupted run leaves no unfinished file', async () => {
  const cases = [
    {
      what: 'at a piece',
      program: 'KRSXMAK',
      files: demo,
      answers: ['16', 'Y', 'Y', 'Y', 'N', 'Y'],
      interruptAfter: 5
    },
    {
      what: 'in AUTO',
      program: 'KRSXMAK',
      files: demo,
      answers: ['16', 'Y', 'A'],
      interruptAfter: 3,
      interruptWhileWorking: true
    },
    {
      what: 'at the second course of a conversion',
      program: 'KRSXLIB',
      files: series,
      answers: ['0', '', ''],
      interruptAfter: 2
    },
  ];
  for (const c of cases) {
    const inPage = await pageRun(page, c.program, c.files, c.answers, [], c);
    assert.equal(inPage.status, 130, c.what);
    assert.equal(inPage.message, c.program + ': interrupted', c.what);
    assert.equal(inPage.typed, c.interruptAfter, c.what);
    assert.ok(!('KRSX.MAK' in inPage.files), c.what + ': no KRSX.MAK');
    const expected = c.interruptWhileWorking ?
        c.files :
        nativeRun(c.program, c.files, c.answers.slice(0, c.interruptAfter)).files;
    assertSameFiles(assert, inPage.files, expected, c.what);
  }
});
