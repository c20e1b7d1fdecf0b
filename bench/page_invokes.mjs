// How often the page's module calls out through JavaScript for a call that may throw (the
// invoke_* trampolines of emscripten's JavaScript exceptions) in a seeded AUTO series of the
// demo's 16 libraries: the page opened, the demo put in and the first series (the page's start
// included), then the second series, with the callees called so most often. Counts do not depend
// on the machine's load.
//   node bench/page_invokes.mjs PAGE [TOP]
// PAGE is a krsx.html; linked with --profiling-funcs (bench/README.md), the callees have their
// names (read with binaryen's wasm-dis), else their places in the module's table.
import {execFileSync} from 'node:child_process';
import {mkdtempSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join, resolve} from 'node:path';

import {openBrowser} from '../tests/web/browser.mjs';
import {openDemoSeries} from './page_series.mjs';

const pagePath = resolve(process.argv[2] || 'build/web/krsx.html');
const top = Number(process.argv[3] || 20);

// Each trampoline counts its callee (signature and table place) before it calls it.
const page = readFileSync(pagePath, 'utf8');
const counted = page.replace(
    /function invoke_(\w+)\(index[^)]*\)\{/g,
    (whole, signature) => whole + `globalThis.krsxInvokes=globalThis.krsxInvokes||{};` +
        `var k="${signature}:"+index;krsxInvokes[k]=(krsxInvokes[k]||0)+1;`);
const folder = mkdtempSync(join(tmpdir(), 'page-invokes-'));
const countedPath = join(folder, 'krsx.html');
writeFileSync(countedPath, counted);

// The table's functions by place, from the module's names (none without wasm-dis or names).
function tableNames() {
  const wasm = /data:application\/octet-stream;base64,([A-Za-z0-9+/=]+)/.exec(page);
  if (!wasm) return [];
  const wasmPath = join(folder, 'krsx.wasm');
  writeFileSync(wasmPath, Buffer.from(wasm[1], 'base64'));
  try {
    const text = execFileSync('wasm-dis', [wasmPath], {maxBuffer: 1 << 30, encoding: 'utf8'});
    const elem = text.split('\n').find((line) => line.startsWith(' (elem'));
    if (!elem) return [];
    return [...elem.matchAll(/ \$(\S+)/g)].map(
        (m) =>
            m[1].replace(/\\([0-9a-f]{2})/g, (_, hex) => String.fromCharCode(parseInt(hex, 16))));
  } catch {
    return [];
  }
}

const browser = await openBrowser();
try {
  const {tab, series} = await openDemoSeries(browser, countedPath);
  const counts = () => tab.evaluate(() => ({...globalThis.krsxInvokes}));
  await series();
  const first = await counts();
  await series();
  const second = await counts();
  const sum = (counts) => Object.values(counts).reduce((a, b) => a + b, 0);
  const names = tableNames();
  const byCallee = new Map();
  for (const [key, count] of Object.entries(second)) {
    const place = Number(key.split(':')[1]);
    const name = names[place - 1] || key;
    byCallee.set(name, (byCallee.get(name) || 0) + count - (first[key] || 0));
  }
  console.log(`the page's start, the demo and the first series: ${sum(first)} invokes`);
  console.log(`the second series: ${sum(second) - sum(first)} invokes; the callees most called:`);
  for (const [name, count] of [...byCallee].sort((a, b) => b[1] - a[1]).slice(0, top))
    console.log(String(count).padStart(8), ' ', name.slice(0, 150));
} finally {
  await browser.close();
  rmSync(folder, {recursive: true, force: true});
}
