// Runs of the programs natively (answers on a pipe, in a temporary folder) and in the page
// (answers typed once the program waits for them), and their files, for the browser tests.
import {mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {spawnSync} from 'node:child_process';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import assert from 'node:assert/strict';
import {openBrowser, openPage} from './browser.mjs';

export const tools = {
  KRSXLIB: process.env.KRSXLIB,
  KRSXMAK: process.env.KRSXMAK,
  krsxtool: process.env.KRSXTOOL,
  krsxgen: process.env.KRSXGEN,
  screenPicture: process.env.KRSX_SCREEN_PICTURE,
};

export function tempFolder() {
  return mkdtempSync(join(tmpdir(), 'krsx-web-'));
}

export function removeFolder(folder) {
  rmSync(folder, {recursive: true, force: true});
}

export function check(result, what) {
  if (result.status !== 0) throw new Error(what + ' failed: ' + result.stderr + result.stdout);
}

// The demo's files (with the library set when asked) in a new folder.
export function demoFolder(libraries = true, seed = 1) {
  const folder = tempFolder();
  const args = ['demo', '--seed', String(seed)];
  if (libraries) args.push('--libraries');
  check(spawnSync(tools.krsxtool, [...args, folder], {encoding: 'utf8'}), 'krsxtool demo');
  return folder;
}

// name -> Buffer of every file in a folder.
export function folderFiles(folder) {
  const files = {};
  for (const name of readdirSync(folder).sort()) files[name] = readFileSync(join(folder, name));
  return files;
}

export function putFiles(folder, files) {
  for (const [name, bytes] of Object.entries(files)) writeFileSync(join(folder, name), bytes);
}

// A native run on a copy of files: its status, what it said on standard error, its files.
export function nativeRun(program, files, answers, args = []) {
  const folder = tempFolder();
  try {
    putFiles(folder, files);
    const input = answers.map((answer) => answer + '\n').join('');
    const result = spawnSync(
        tools[program], ['--display=plain', ...args], {cwd: folder, input, encoding: 'latin1'});
    return {
      status: result.status,
      message: result.stderr.trim(),
      files: folderFiles(folder),
      transcript: result.stdout
    };
  } finally {
    removeFolder(folder);
  }
}

// The same run in the page: each answer typed when the program waits for one ("line": the
// answer and Enter; "key": its first character, Enter for an empty answer). With interruptAfter
// the run is interrupted (Ctrl-C) once that many answers are typed, at once when
// interruptWhileWorking is set, else at the next wait (with screenshot: the screenshot taken
// there, as shot).
export async function pageRun(page, program, files, answers, args = [], given = {}) {
  // Only the options go into the page (a test's case may hold its files too).
  const options = {
    interruptAfter: given.interruptAfter,
    interruptWhileWorking: given.interruptWhileWorking,
    screenshot: given.screenshot
  };
  const encoded = Object.fromEntries(
      Object.entries(files).map(([name, bytes]) => [name, Buffer.from(bytes).toString('base64')]));
  const result = await page.evaluate(async ({program, encoded, answers, args, options}) => {
    const fromBase64 = (text) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
    const toBase64 = (bytes) => {
      let text = '';
      for (let i = 0; i < bytes.length; i += 0x8000)
        text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
      return btoa(text);
    };
    await krsx.clearFiles();
    for (const [name, bytes] of Object.entries(encoded))
      await krsx.putFile(name, fromBase64(bytes));
    const ended = krsx.start(program, args);
    let typed = 0;
    let ranOut = false;
    let shot = null;
    for (;;) {
      const waits = await krsx.waiting();
      if (waits === 'ended') break;
      if (options.interruptAfter !== undefined && typed >= options.interruptAfter) {
        if (options.screenshot) shot = krsx.screenshot();
        krsx.interrupt();
        break;
      }
      if (typed >= answers.length) {
        ranOut = true;
        krsx.interrupt();
        break;
      }
      const answer = answers[typed++];
      krsx.type(waits === 'line' ? answer + '\n' : (answer === '' ? '\n' : answer[0]));
      if (options.interruptWhileWorking && typed === options.interruptAfter) {
        krsx.interrupt();
        break;
      }
    }
    const status = await ended;
    const out = {};
    for (const [name, bytes] of Object.entries(await krsx.files())) out[name] = toBase64(bytes);
    return {
      status,
      message: krsx.lastMessage,
      files: out,
      ranOut,
      screen: krsx.screenText(),
      typed,
      shot
    };
  }, {program, encoded, answers, args, options});
  result.files = Object.fromEntries(
      Object.entries(result.files).map(([name, text]) => [name, Buffer.from(text, 'base64')]));
  return result;
}

// Every file equal, byte for byte; the names alike.
export function assertSameFiles(assert, actual, expected, what) {
  assert.deepEqual(
      Object.keys(actual).sort(), Object.keys(expected).sort(), what + ': the file names');
  for (const name of Object.keys(expected)) {
    assert.ok(
        Buffer.compare(actual[name], expected[name]) === 0,
        what + ': ' + name + ' differs (' + actual[name].length + ' bytes against ' +
            expected[name].length + ')');
  }
}

/**
 * The browser and the page one test file shares, with the demo's files as krsxtool demo
 * --libraries makes them; the tests' before hook opens them.
 */
export async function openDemoPage() {
  const browser = await openBrowser();
  const page = await openPage(browser, process.env.KRSX_PAGE);
  const folder = demoFolder(true);
  const demo = folderFiles(folder);
  removeFolder(folder);
  return {browser, page, demo};
}

/** The after hook: no error reached the page's console, and the browser is closed. */
export async function closeDemoPage({browser, page}) {
  assert.deepEqual(page.krsxErrors, [], 'errors in the page');
  await browser.close();
}
