// The disk image tab: a D88 made here from scratch (a 2HD volume of mformat holding a series of
// the demo, wrapped in D88 by this test) is opened, its KRSX.DAT taken in as KRSX.LB0, the library
// maker and the course maker run in the page, and "save into a copy of the disk image" downloads
// game-new.d88, whose KRSX.DAT equals the series the native programs make; the image given stays
// as it was, and its sector headers are the same in the copy.
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import {existsSync, readFileSync, writeFileSync} from 'node:fs';
import {join} from 'node:path';
import {download, openBrowser, openPage} from './browser.mjs';
import {assertSameFiles, check, demoFolder, folderFiles, nativeRun, pageRun, removeFolder, tempFolder, tools} from './runs.mjs';

const kSectorBytes = 1024;
const kSectorsPerTrack = 8;
const kHeaderBytes = 0x2B0;

let browser;
let page;
let series;

before(async () => {
  browser = await openBrowser();
  page = await openPage(browser, process.env.KRSX_PAGE);
  const folder = demoFolder(false);
  series = folderFiles(folder)['KRSX.LB0'];
  removeFolder(folder);
});

after(async () => {
  assert.deepEqual(page.krsxErrors, [], 'errors in the page');
  await browser.close();
});

// A 2HD volume made by mformat with the series as KRSX.DAT, or null without mtools.
function floppyWithSeries() {
  if (!existsSync('/usr/bin/mformat')) return null;
  const folder = tempFolder();
  try {
    const image = join(folder, 'game.hdm');
    writeFileSync(image, Buffer.alloc(77 * 2 * kSectorsPerTrack * kSectorBytes));
    writeFileSync(join(folder, 'KRSX.DAT'), series);
    check(
        spawnSync(
            'mformat',
            [
              '-i', image, '-T', '1232', '-h', '2', '-s', '8', '-S', '3', '-M', '1024', '-r', '6',
              '-c', '1', '-m', '0xfe', '::'
            ],
            {encoding: 'utf8'}),
        'mformat');
    check(
        spawnSync(
            'mcopy', ['-i', image, join(folder, 'KRSX.DAT'), '::KRSX.DAT'], {encoding: 'utf8'}),
        'mcopy');
    return readFileSync(image);
  } finally {
    removeFolder(folder);
  }
}

// One D88 disk of a 2HD floppy's bytes: the header, then each sector after its 16-byte header,
// the sectors of a track in the order 1, 3, 5, 7, 2, 4, 6, 8.
function d88Of(raw) {
  const tracks = raw.length / (kSectorBytes * kSectorsPerTrack);
  const order = [1, 3, 5, 7, 2, 4, 6, 8];
  const size = kHeaderBytes + tracks * kSectorsPerTrack * (16 + kSectorBytes);
  const d88 = Buffer.alloc(size);
  d88.write('GAME', 0, 'latin1');
  d88[0x1B] = 0x20;
  d88.writeUInt32LE(size, 0x1C);
  let at = kHeaderBytes;
  for (let track = 0; track < tracks; ++track) {
    d88.writeUInt32LE(at, 0x20 + 4 * track);
    for (const record of order) {
      d88[at] = track >> 1;
      d88[at + 1] = track & 1;
      d88[at + 2] = record;
      d88[at + 3] = 3;
      d88.writeUInt16LE(kSectorsPerTrack, at + 4);
      d88.writeUInt16LE(kSectorBytes, at + 14);
      const from = (track * kSectorsPerTrack + record - 1) * kSectorBytes;
      raw.copy(d88, at + 16, from, from + kSectorBytes);
      at += 16 + kSectorBytes;
    }
  }
  return d88;
}

// The bytes of every sector header of a D88 made by d88Of.
function sectorHeaders(d88) {
  const headers = [d88.subarray(0, kHeaderBytes)];
  for (let at = kHeaderBytes; at < d88.length; at += 16 + kSectorBytes)
    headers.push(d88.subarray(at, at + 16));
  return Buffer.concat(headers);
}

// The value of get() once ready(value) holds, tried again until then (at most 30 s).
async function until(get, ready, what) {
  const end = Date.now() + 30000;
  for (;;) {
    const value = await get();
    if (ready(value)) return value;
    if (Date.now() > end) throw new Error('waited in vain for ' + what);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

test('a D88 in, the series through both programs, a copy of the image out', async (t) => {
  const raw = floppyWithSeries();
  if (!raw) {
    t.skip('needs mtools (scripts/install-deps.sh)');
    return;
  }
  const d88 = d88Of(raw);
  await page.evaluate(() => krsx.clearFiles());
  const listing = await page.evaluate(
      async (encoded) =>
          krsx.disk.open('game.d88', Uint8Array.from(atob(encoded), (c) => c.charCodeAt(0))),
      d88.toString('base64'));
  assert.equal(listing.ok, true, listing.error);
  assert.equal(listing.kind, 'D88 (2HD)');
  assert.deepEqual(
      listing.volumes[0].files.map((f) => [f.path, f.size]), [['KRSX.DAT', series.length]]);
  assert.equal(await page.inputValue('#kdisk-number'), '0', 'the first free series number');

  await page.evaluate(() => krsx.tabs.show('disk'));
  await page.click('#kdisk-take');
  const taken = await until(
      () => page.evaluate(async () => Array.from((await krsx.files())['KRSX.LB0'] || [])),
      (bytes) => bytes.length > 0, 'KRSX.LB0 among the page\'s files');
  assert.ok(Buffer.compare(Buffer.from(taken), series) === 0, 'KRSX.LB0 is the image\'s KRSX.DAT');

  const libraryAnswers = ['0', '', '', '', '', '', '', '', ''];
  const nativeLibraries = nativeRun('KRSXLIB', {'KRSX.LB0': series}, libraryAnswers);
  const pageLibraries =
      await pageRun(page, 'KRSXLIB', {'KRSX.LB0': Buffer.from(taken)}, libraryAnswers);
  assertSameFiles(assert, pageLibraries.files, nativeLibraries.files, 'KRSXLIB');
  const makerAnswers = ['8', 'Y', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', ''];
  const nativeSeries = nativeRun('KRSXMAK', nativeLibraries.files, makerAnswers, ['--seed', '3']);
  assert.ok(nativeSeries.files['KRSX.MAK'], 'the native course maker made KRSX.MAK');
  const pageSeries =
      await pageRun(page, 'KRSXMAK', pageLibraries.files, makerAnswers, ['--seed', '3']);
  assertSameFiles(assert, pageSeries.files, nativeSeries.files, 'KRSXMAK');

  await page.evaluate(() => krsx.tabs.show('disk'));
  await page.waitForSelector('#kdisk-save-run:not([disabled])');
  const saved = await download(page, () => page.click('#kdisk-save-run'));
  assert.equal(saved.name, 'game-new.d88');
  const copy = saved.bytes;
  assert.equal(copy.length, d88.length);
  assert.ok(Buffer.compare(sectorHeaders(copy), sectorHeaders(d88)) === 0, 'the sector headers');

  // The copy read natively: its KRSX.DAT is the native course maker's series.
  const folder = tempFolder();
  try {
    writeFileSync(join(folder, 'game-new.d88'), copy);
    check(
        spawnSync(
            tools.krsxtool, ['disk', 'get', 'game-new.d88', 'KRSX.DAT', '-o', 'got'],
            {cwd: folder, encoding: 'utf8'}),
        'krsxtool disk get');
    assert.ok(
        Buffer.compare(readFileSync(join(folder, 'got')), nativeSeries.files['KRSX.MAK']) === 0,
        'KRSX.DAT of the copy is the native series');
  } finally {
    removeFolder(folder);
  }
  const refused = await page.evaluate(() => krsx.disk.open('broken.d88', new Uint8Array(5000)));
  assert.equal(refused.ok, false);
  assert.match(await page.textContent('#kdisk-status'), /broken\.d88: the image/);
});
