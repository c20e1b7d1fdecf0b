// Where the page's time goes in a seeded AUTO series of the demo's 16 libraries: Chromium's
// sampling profiler over the series (the second one in the same page, the code compiled), its
// samples summed by function, the heaviest first.
//   node bench/page_profile.mjs PAGE [TOP] [SERIES]
// PAGE is a krsx.html; link it with --profiling-funcs to see the wasm functions by name. SERIES
// (default 1) series one after the other are profiled together: more samples, steadier shares.
import {resolve} from 'node:path';
import {openBrowser} from '../tests/web/browser.mjs';
import {openDemoSeries} from './page_series.mjs';

const pagePath = resolve(process.argv[2] || 'build/web/krsx.html');
const top = Number(process.argv[3] || 40);
const profiled = Number(process.argv[4] || 1);

const browser = await openBrowser();
try {
  const {tab, series} = await openDemoSeries(browser, pagePath);
  await series();
  const cdp = await browser.context.newCDPSession(tab);
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', {interval: 100});
  await cdp.send('Profiler.start');
  for (let round = 0; round < profiled; round++) await series();
  const {profile} = await cdp.send('Profiler.stop');
  const self = new Map();
  const byId = new Map(profile.nodes.map((node) => [node.id, node]));
  const counts = new Map();
  for (const id of profile.samples) counts.set(id, (counts.get(id) || 0) + 1);
  let total = 0;
  for (const [id, count] of counts) {
    const frame = byId.get(id).callFrame;
    const name = frame.functionName || `(${frame.url ? 'anonymous' : 'program'})`;
    self.set(name, (self.get(name) || 0) + count);
    total += count;
  }
  // Each function's samples with what it called (every function on a sample's stack once).
  const parent = new Map();
  for (const node of profile.nodes)
    for (const child of node.children || []) parent.set(child, node.id);
  const inclusive = new Map();
  for (const [id, count] of counts) {
    const names = new Set();
    for (let at = id; at !== undefined; at = parent.get(at))
      names.add(byId.get(at).callFrame.functionName || '(root)');
    for (const name of names) inclusive.set(name, (inclusive.get(name) || 0) + count);
  }
  const idle = self.get('(idle)') || 0;
  const share = (count) => (100 * count / (total - idle)).toFixed(1).padStart(5) + '%';
  console.log(`${total} samples, ${idle} idle; by own samples:`);
  for (const [name, count] of [...self].sort((a, b) => b[1] - a[1]).slice(0, top))
    console.log(`${share(count)}  ${name.slice(0, 150)}`);
  console.log('with what they call:');
  for (const [name, count] of [...inclusive].sort((a, b) => b[1] - a[1]).slice(0, top))
    console.log(`${share(count)}  ${name.slice(0, 150)}`);
} finally {
  await browser.close();
}
