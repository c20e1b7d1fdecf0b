// The page's figures in headless Chromium, beside the native course maker:
//   node bench/page_bench.mjs BUILD [RUNS]
// BUILD is the build folder with web/krsx.html (make web), KRSXMAK and krsxtool; RUNS (default
// 5) the runs of each timing. It prints the page's size gzipped, the time from opening the page
// from its file to the course maker's first prompt, and a seeded AUTO series of the demo's 16
// libraries: in the page (the main thread's busy time, from Chromium's own counters, and the
// wall time; in a fresh page and once more in the same page) and natively through a pipe
// (user + system CPU time, from bash's time), the yardstick; and, when the build has
// terminal_bytes, natively in an 80x25 pseudo-terminal as well, which draws its frames as the
// page does (the CPU time of the program, from getrusage).
import {gzipSync} from 'node:zlib';
import {existsSync, readFileSync, mkdtempSync, rmSync} from 'node:fs';
import {spawnSync} from 'node:child_process';
import {tmpdir} from 'node:os';
import {join, resolve} from 'node:path';
import {pathToFileURL} from 'node:url';
import {openBrowser} from '../tests/web/browser.mjs';

const build = resolve(process.argv[2] || 'build');
const runs = Number(process.argv[3] || 5);
const pagePath = join(build, 'web', 'krsx.html');
const answers = ['16', 'Y', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', ''];

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const range = (values) => `${Math.min(...values).toFixed(0)}–${
    Math.max(...values).toFixed(0)} ms (median ${median(values).toFixed(0)})`;

const page = readFileSync(pagePath);
console.log(`page: ${page.length} bytes, ${gzipSync(page, {level: 9}).length} bytes gzipped`);

const browser = await openBrowser();
const firstPrompt = [];
const startToPrompt = [];
const pageBusy = [];
const pageWall = [];
const againBusy = [];
const againWall = [];
const pageWrites = [];
try {
  for (let run = 0; run < runs; run++) {
    const tab = await browser.context.newPage();
    await tab.goto(pathToFileURL(pagePath).href);
    const opened = await tab.evaluate(async () => {
      await krsx.ready;
      const started = performance.now();
      krsx.start('KRSXMAK', []);
      await krsx.waiting();
      const at = performance.now();
      krsx.interrupt();
      await krsx.ended();
      return {at, afterStart: at - started};
    });
    firstPrompt.push(opened.at);
    startToPrompt.push(opened.afterStart);
    await tab.evaluate(async () => {
      await krsx.clearFiles();
      await krsx.demo(1);
    });
    const cdp = await browser.context.newCDPSession(tab);
    await cdp.send('Performance.enable');
    const busy = async () => (await cdp.send('Performance.getMetrics'))
                                 .metrics.find((m) => m.name === 'TaskDuration')
                                 .value;
    // A series as a fresh page makes it (the module's code compiled as it is first run), then
    // one more in the same page.
    const series = () => tab.evaluate(async (answers) => {
      // The writes the run sends to the page's file system, counted as it makes them.
      const files = krsx.module.FS;
      const write = files.write;
      window.benchWrites = 0;
      files.write = (...args) => {
        window.benchWrites++;
        return write.apply(files, args);
      };
      const start = performance.now();
      const ended = krsx.start('KRSXMAK', ['--seed', '7']);
      for (const answer of answers) {
        const waits = await krsx.waiting();
        if (waits === 'ended') break;
        krsx.type(waits === 'line' ? answer + '\n' : '\n');
      }
      const status = await ended;
      const took = performance.now() - start;
      files.write = write;
      if (status !== 0) throw new Error('the AUTO run failed: ' + krsx.lastMessage);
      return took;
    }, answers);
    const writes = () => tab.evaluate(() => window.benchWrites);
    let before = await busy();
    pageWall.push(await series());
    pageBusy.push((await busy() - before) * 1000);
    pageWrites.push(await writes());
    before = await busy();
    againWall.push(await series());
    againBusy.push((await busy() - before) * 1000);
    await tab.close();
  }
} finally {
  await browser.close();
}

const folder = mkdtempSync(join(tmpdir(), 'krsx-bench-'));
const native = [];
const terminal = [];
try {
  spawnSync(join(build, 'krsxtool'), ['demo', '--libraries', folder]);
  for (let run = 0; run < runs; run++) {
    const timed = spawnSync(
        'bash',
        [
          '-c', `TIMEFORMAT='%3U %3S'; time ("$0" --seed 7 --display=plain > /dev/null)`,
          join(build, 'KRSXMAK')
        ],
        {cwd: folder, input: answers.join('\n') + '\n', encoding: 'utf8'});
    const [user, system] = timed.stderr.trim().split('\n').pop().split(' ').map(Number);
    native.push((user + system) * 1000);
    rmSync(join(folder, 'KRSX.MAK'), {force: true});
  }
  for (let run = 0; run < runs && existsSync(join(build, 'terminal_bytes')); run++) {
    const driven = spawnSync(
        join(build, 'terminal_bytes'), [join(build, 'KRSXMAK'), folder, answers[0], '7'],
        {encoding: 'utf8'});
    const cpu = /cpu ([0-9.]+)s/.exec(driven.stdout);
    if (driven.status !== 0 || !cpu)
      throw new Error('the run in a terminal failed: ' + driven.stderr);
    terminal.push(Number(cpu[1]) * 1000);
    rmSync(join(folder, 'KRSX.MAK'), {force: true});
  }
} finally {
  rmSync(folder, {recursive: true, force: true});
}

console.log(`opening the page to the first prompt: ${range(firstPrompt)}`);
console.log(`Start to the first prompt: ${range(startToPrompt)}`);
console.log(`seeded AUTO series, page, main thread busy: ${range(pageBusy)}`);
console.log(`seeded AUTO series, page, wall: ${range(pageWall)}`);
console.log(
    `the same series again in the same page, busy: ${range(againBusy)}, wall: ${range(againWall)}`);
console.log(`seeded AUTO series, native through a pipe, user + system CPU: ${range(native)}`);
if (terminal.length)
  console.log(`the same natively in an 80x25 pseudo-terminal, CPU: ${range(terminal)}`);
console.log(`writes to the page's file system in a series: ${median(pageWrites)}`);
console.log(`ratio page busy / native CPU (medians): ${
    (median(pageBusy) / median(native)).toFixed(1)}, again: ${
    (median(againBusy) / median(native)).toFixed(1)}`);
if (terminal.length) {
  console.log(`ratio page busy / native CPU in a terminal (medians): ${
      (median(pageBusy) / median(terminal)).toFixed(1)}, again: ${
      (median(againBusy) / median(terminal)).toFixed(1)}`);
}
