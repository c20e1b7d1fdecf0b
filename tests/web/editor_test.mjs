// The Editor tab in the system's Chromium: a series composed by clicks and keys, undone and
// redone, its plan and KRSX.MAK downloaded and compared with krsxtool build of that plan byte for
// byte; the pieces offered at random positions of random plans against what krsxtool build
// accepts there; a series of the course maker opened, edited and built again; a change in the
// middle that breaks a later connection marked with krsxtool build's reason, the piece kept.
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import {readFileSync, writeFileSync} from 'node:fs';
import {join} from 'node:path';
import {comparePictures, download as downloadBy, dragTo, openBrowser, openPage, setInputFiles} from './browser.mjs';
import {demoFolder, folderFiles, nativeRun, removeFolder, tools} from './runs.mjs';

let browser;
let page;
let folder;  // the demo's files, library set included, for krsxtool build
let demo;

before(async () => {
  browser = await openBrowser();
  page = await openPage(browser, process.env.KRSX_PAGE);
  folder = demoFolder(true);
  demo = folderFiles(folder);
  await page.evaluate(() => krsx.clearFiles());
  await page.click('#krsx-tab-button-editor');
  await page.click('#ked-demo');
  await page.waitForFunction(() => krsx.editor.state().libraries.length === 16);
});

after(async () => {
  assert.deepEqual(page.krsxErrors, [], 'errors in the page');
  await browser.close();
  removeFolder(folder);
});

// krsxtool build of a plan text in the demo folder: its status, what it said (the series written
// on standard output, the faults on standard error), the bytes.
function nativeBuild(planText) {
  writeFileSync(join(folder, 'check.plan'), planText);
  const result = spawnSync(
      tools.krsxtool, ['build', 'check.plan', '.', '-o', 'check.mak'],
      {cwd: folder, encoding: 'utf8'});
  return {
    status: result.status,
    out: result.stdout,
    err: result.stderr,
    bytes: result.status === 0 ? readFileSync(join(folder, 'check.mak')) : null
  };
}

async function download(selector) {
  return downloadBy(page, () => page.click(selector));
}

const editor = (call, ...args) =>
    page.evaluate(({call, args}) => krsx.editor[call](...args), {call, args});

// The index of the first offer at the selected position that is not a dead end.
async function firstLivingOffer() {
  return page.evaluate(() => {
    const {course, position} = krsx.editor.selected();
    return krsx.editor.offers(course, position).findIndex((offer) => !offer.dead_end);
  });
}

test(
    'a series composed by clicks and keys, undone and redone, saved, equals krsxtool build of its plan',
    async () => {
      await editor('loadPlan', '');
      // Course 1 by clicks: a position, then a piece; taking one moves on to the next position.
      await page.click('#ked-slot-1-1');
      for (let position = 1; position <= 10; position++) {
        await page.locator('#ked-offers .ked-offer:not(.ked-dead-end)').first().click();
      }
      // Course 2 by keys: the arrows to a piece, Enter takes it.
      assert.deepEqual(await editor('selected'), {course: 2, position: 1});
      await page.focus('#ked-courses');
      for (let position = 1; position <= 10; position++) {
        const index = await firstLivingOffer();
        assert.ok(index >= 0, 'a living offer at course 2, position ' + position);
        for (let i = 0; i < index; i++) await page.keyboard.press('ArrowDown');
        await page.keyboard.press('Enter');
      }
      let state = await editor('state');
      for (const course of [0, 1]) {
        assert.ok(
            state.positions[course].every((at) => at.state === 'fits'),
            'course ' + (course + 1) + ' fits');
      }
      // A piece dragged from the offers onto its position is taken there.
      await page.click('#ked-slot-2-4');
      const dragged =
          (await editor('offered', 2, 4)).find((label) => label !== state.positions[1][3].label);
      await dragTo(
          page.locator('#ked-offers .ked-offer[data-label="' + dragged + '"]'),
          page.locator('#ked-slot-2-4'));
      assert.equal((await editor('state')).positions[1][3].label, dragged);
      await page.keyboard.press('Control+z');
      assert.equal((await editor('state')).positions[1][3].label, state.positions[1][3].label);
      await page.click('#ked-slot-3-1');
      const twoCourses = await editor('plan');
      // The rest filled from the seed on the page.
      await page.fill('#ked-seed', '2024');
      await page.click('#ked-fill');
      assert.match(await page.textContent('#ked-status'), /^60 positions filled with seed 2024$/);
      const filled = await editor('plan');
      state = await editor('state');
      assert.ok(state.sound, filled);

      // Undo and redo with the keys, and the buttons.
      await page.focus('#ked-courses');
      await page.keyboard.press('Control+z');
      assert.equal(await editor('plan'), twoCourses);
      await page.keyboard.press('Control+Shift+z');
      assert.equal(await editor('plan'), filled);
      await page.click('#ked-undo');
      assert.equal(await editor('plan'), twoCourses);
      await page.focus('#ked-courses');
      await page.keyboard.press('Control+y');
      assert.equal(await editor('plan'), filled);
      await page.keyboard.press(
          'ArrowLeft');  // from course 3, position 1 back to course 2, position 10
      await page.keyboard.press('Delete');
      assert.equal((await editor('state')).positions[1][9].state, 'empty');
      await page.keyboard.press('Control+z');
      assert.equal(await editor('plan'), filled);

      const plan = await download('#ked-save-plan');
      assert.equal(plan.name, 'krsx.plan');
      assert.equal(plan.bytes.toString('utf8'), filled);
      const series = await download('#ked-save-series');
      assert.equal(series.name, 'KRSX.MAK');
      const native = nativeBuild(plan.bytes.toString('utf8'));
      assert.equal(native.status, 0, native.out);
      assert.ok(
          Buffer.compare(series.bytes, native.bytes) === 0,
          'KRSX.MAK differs from krsxtool build (' + series.bytes.length + ' bytes against ' +
              native.bytes.length + ')');
      const built =
          Buffer.from(await page.evaluate(async () => Array.from(await krsx.editor.build())));
      assert.ok(Buffer.compare(built, native.bytes) === 0);

      // The whole series on the page is krsxtool render's picture of the plan, pixel for pixel.
      const rendered = spawnSync(
          tools.krsxtool, ['render', 'check.plan', '.', '-o', 'check.png', '--scale', '1'],
          {cwd: folder, encoding: 'utf8'});
      assert.equal(rendered.status, 0, rendered.stderr);
      const picture =
          'data:image/png;base64,' + readFileSync(join(folder, 'check.png')).toString('base64');
      const shown = await page.evaluate(
          () => document.getElementById('ked-series-picture').toDataURL('image/png'));
      const {sizes, differing} = await comparePictures(page, picture, shown);
      const compared = {sizes, differing};
      assert.deepEqual(compared, {sizes: [250, 524, 250, 524], differing: 0});

      // The saved plan loaded back by the file picker, after the plan was emptied.
      await editor('loadPlan', '');
      await setInputFiles(
          page, '#ked-plan-file', {name: 'krsx.plan', mimeType: 'text/plain', buffer: plan.bytes});
      await page.waitForFunction((text) => krsx.editor.plan() === text, filled);
    });

test('a mirrored piece is drawn mirrored, its label not', async () => {
  const pair = await page.evaluate(() => {
    krsx.editor.select(1, 2);
    const labels = krsx.editor.offered(1, 2);
    return labels.find((label) => !label.endsWith('R') && labels.includes(label + 'R'));
  });
  assert.ok(pair, 'a piece offered both ways at course 1, position 2');
  // The pictures are drawn as they come into view.
  for (const label of [pair, pair + 'R']) {
    const card = page.locator('#ked-offers .ked-offer[data-label="' + label + '"]');
    await card.scrollIntoViewIfNeeded();
    await page.waitForFunction(
        (l) => document.querySelector('#ked-offers .ked-offer[data-label="' + l + '"]')
                   .dataset.drawn === 'yes',
        label);
  }
  const drawn = await page.evaluate((pair) => {
    const stored = document.querySelector('#ked-offers .ked-offer[data-label="' + pair + '"]');
    const mirrored = document.querySelector('#ked-offers .ked-offer[data-label="' + pair + 'R"]');
    const pixels = (card) => {
      const canvas = card.querySelector('canvas');
      return {
        width: canvas.width,
        data:
            Array.from(canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data)
      };
    };
    const label = mirrored.querySelector('b');
    return {
      stored: pixels(stored),
      mirrored: pixels(mirrored),
      label: label.textContent,
      transform: getComputedStyle(label).transform + getComputedStyle(mirrored).transform
    };
  }, pair);
  const {width} = drawn.stored;
  const at = (picture, x, y) =>
      picture.data.slice((y * width + x) * 4, (y * width + x) * 4 + 3).join(',');
  let differing = 0;
  let asymmetric = 0;
  for (let y = 0; y < drawn.stored.data.length / 4 / width; y++) {
    for (let x = 0; x < width; x++) {
      if (at(drawn.mirrored, x, y) !== at(drawn.stored, width - 1 - x, y)) differing++;
      if (at(drawn.stored, x, y) !== at(drawn.stored, width - 1 - x, y)) asymmetric++;
    }
  }
  assert.ok(asymmetric > 0, 'the piece is not symmetric, so the test shows the mirror');
  assert.equal(differing, 0);
  assert.match(drawn.label, /^M\d\d-\dR$/);
  assert.equal(drawn.transform, 'nonenone');
});

// Every candidate of the demo set at a course position: M01 to M16, the pieces of the position,
// stored and mirrored.
function candidates(position) {
  const pieces = position === 1 ? [0] : position === 10 ? [9] : [1, 2, 3, 4, 5, 6, 7, 8];
  const labels = [];
  for (let library = 1; library <= 16; library++) {
    for (const piece of pieces) {
      const label = 'M' + String(library).padStart(2, '0') + '-' + piece;
      labels.push(label, label + 'R');
    }
  }
  return labels;
}

test(
    'the pieces offered at random positions of random plans are those krsxtool build accepts there',
    async () => {
      let draw = 7;
      const random = (n) => {
        draw = (draw * 1103515245 + 12345) % 2147483648;
        return draw % n;
      };
      for (let probe = 0; probe < 4; probe++) {
        await editor('loadPlan', '');
        await editor('fill', random(1000000));
        // A piece changed on the way, so that the plans are not only the fill's.
        const course = 1 + random(8);
        const position = 1 + random(10);
        const lines = (await editor('plan')).split('\n');
        const at = lines.findIndex((line) => line.startsWith('course ' + course + ':'));
        const offered = await editor('offered', course, position);
        const accepted = [];
        for (const label of candidates(position)) {
          const words = lines[at].split(' ');
          words[1 + position] = label;
          const edited = [...lines];
          edited[at] = words.join(' ');
          const native = nativeBuild(edited.join('\n'));
          const here = 'check.plan: course ' + course + ', position ' + position + ': ';
          const faultHere = native.err.split('\n').some(
              (line) =>
                  line.startsWith(here) || (line.includes(': missing;') && line.includes(label)));
          if (!faultHere) accepted.push(label);
        }
        assert.deepEqual(
            [...offered].sort(), accepted.sort(), 'course ' + course + ', position ' + position);
      }
    });

// Answered N three times and then Y at every position, the course maker turns the 137/140 chain
// with skipped mirrored pieces: its plan needs chain marks.
function fourthOfferAnswers() {
  const answers = ['16', 'Y'];
  for (let position = 0; position < 80; position++) answers.push('N', 'N', 'N', 'Y');
  answers.push('');
  return answers;
}

test(
    'a series of the course maker is opened, edited and built again as krsxtool builds its plan',
    async () => {
      const libraries =
          Object.fromEntries(Object.entries(demo).filter(([name]) => name.startsWith('KRSXLIB.')));
      const made = nativeRun('KRSXMAK', libraries, fourthOfferAnswers());
      assert.equal(made.status, 0, made.message);
      const original = made.files['KRSX.MAK'];
      await setInputFiles(
          page, '#ked-series',
          {name: 'KRSX.DAT', mimeType: 'application/octet-stream', buffer: original});
      await page.waitForFunction(
          () => /^KRSX\.DAT opened/.test(document.getElementById('ked-status').textContent));
      const recovered = await editor('plan');
      assert.match(recovered, /R=14[07]/);
      // Cut short, the series is refused with krsxtool plan's problems, and the plan stays.
      writeFileSync(join(folder, 'short.mak'), original.subarray(0, original.length - 4000));
      const native =
          spawnSync(tools.krsxtool, ['plan', 'short.mak', '.'], {cwd: folder, encoding: 'utf8'});
      assert.equal(native.status, 1);
      const refusal = await page.evaluate((bytes) => {
        try {
          krsx.editor.openSeries(new Uint8Array(bytes), 'short.mak');
          return '';
        } catch (error) {
          return error.message;
        }
      }, Array.from(original.subarray(0, original.length - 4000)));
      assert.equal(refusal + '\n', native.stderr);
      assert.equal(await editor('plan'), recovered);
      assert.ok(
          Buffer.compare(
              await download('#ked-save-series').then((file) => file.bytes), original) === 0,
          'the series opened and built again is the course maker\'s');

      // One piece in the middle of course 4 changed by a click to another that keeps the series
      // sound.
      await page.click('#ked-slot-4-5');
      const labels = await editor('offered', 4, 5);
      const before = (await editor('state')).positions[3][4].label;
      let taken = null;
      for (const label of labels) {
        if (label === before) continue;
        await editor('select', 4, 5);
        await page.locator('#ked-offers .ked-offer[data-label="' + label + '"]').click();
        if ((await editor('state')).sound) {
          taken = label;
          break;
        }
        await page.keyboard.press('Control+z');
      }
      assert.ok(taken, 'another piece fits at course 4, position 5');
      const plan = await download('#ked-save-plan');
      const series = await download('#ked-save-series');
      const rebuilt = nativeBuild(plan.bytes.toString('utf8'));
      assert.equal(rebuilt.status, 0, rebuilt.out);
      assert.ok(Buffer.compare(series.bytes, rebuilt.bytes) === 0);
      assert.ok(Buffer.compare(series.bytes, original) !== 0);
    });

test(
    'a change in the middle that breaks a later connection is marked with its reason, the piece kept',
    async () => {
      await editor('loadPlan', '');
      await editor('fill', 99);
      const before = (await editor('state')).positions[2];
      // A piece at course 3, position 4 after which position 5 no longer connects, taken by a
      // click.
      const offered = await editor('offered', 3, 4);
      let broken = null;
      for (const label of offered) {
        await editor('select', 3, 4);
        await page.locator('#ked-offers .ked-offer[data-label="' + label + '"]').click();
        const after = (await editor('state')).positions[2];
        if (after[4].state === 'broken') {
          broken = after;
          break;
        }
        await page.keyboard.press('Control+z');
      }
      assert.ok(broken, 'some piece offered at course 3, position 4 does not lead into position 5');
      assert.equal(broken[4].label, before[4].label, 'the piece at position 5 is kept');
      assert.ok(await page.locator('#ked-slot-3-5')
                    .evaluate((slot) => slot.classList.contains('ked-broken')));
      await page.click('#ked-slot-3-5');
      assert.equal(await page.textContent('#ked-reasons'), broken[4].reasons[0]);
      const native = nativeBuild(await editor('plan'));
      assert.equal(native.status, 1);
      assert.equal(
          native.err, 'check.plan: ' + broken[4].reasons[0] + '\n1 fault: nothing written\n');
      // Refused with the same text the page shows.
      const refusal =
          await page.evaluate(() => krsx.editor.build().then(() => '', (error) => error.message));
      assert.equal(refusal, broken[4].reasons[0]);
      assert.equal(await page.textContent('#ked-status'), refusal);
      const wrong = await page.evaluate(() => {
        try {
          krsx.editor.choose(1, 2, 'M01-0');
          return '';
        } catch (error) {
          return error.message;
        }
      });
      assert.equal(
          wrong, 'course 1, position 2: M01-0: positions 2 to 9 take middle pieces, 1 to 8');
    });
