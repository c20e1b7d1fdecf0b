// Runs one browser test file with node's test runner, or skips it (exit status 77, which ctest
// counts as skipped) with the reason when something it needs is missing: the page (make web),
// the browser (Chromium, or Firefox with KRSX_BROWSER=firefox), or playwright-core (npm ci in
// tests/web).
import {existsSync} from 'node:fs';
import {spawnSync} from 'node:child_process';
import {createRequire} from 'node:module';
import {browserPackage, browserTitle, findBrowser} from './browser.mjs';

const kSkip = 77;
const testFile = process.argv[2];

function skip(reason) {
  console.log('skipped: ' + reason);
  process.exit(kSkip);
}

if (!process.env.KRSX_PAGE || !existsSync(process.env.KRSX_PAGE))
  skip('the page is not built (make web, which needs emscripten): ' + process.env.KRSX_PAGE);
if (!findBrowser()) skip('no ' + browserTitle + ' (Debian: ' + browserPackage + ')');
try {
  createRequire(import.meta.url).resolve('playwright-core');
} catch (error) {
  skip('playwright-core is not installed (npm ci in tests/web)');
}
const result = spawnSync(process.execPath, ['--test', testFile], {stdio: 'inherit'});
process.exit(result.status === null ? 1 : result.status);
