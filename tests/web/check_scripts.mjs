// The page's scripts (src/web/**/*.js) held to the project's standard: ESLint (eslint.config.mjs)
// and TypeScript's checker over their JSDoc types (tsconfig.json: checkJs, nothing emitted). Both
// are development dependencies here (npm ci); without them the check skips (exit status 77, which
// ctest counts as skipped) with the reason. Exit status 1 when either finds a fault.
import {spawnSync} from 'node:child_process';
import {createRequire} from 'node:module';
import {dirname, join} from 'node:path';
import {fileURLToPath} from 'node:url';

const kSkip = 77;
const here = dirname(fileURLToPath(import.meta.url));
const root = join(here, '..', '..');
const require = createRequire(import.meta.url);

function skip(reason) {
  console.log('skipped: ' + reason);
  process.exit(kSkip);
}

let ESLint;
let tsc;
try {
  ({ESLint} = require('eslint'));
  tsc = require.resolve('typescript/bin/tsc');
} catch (error) {
  skip('ESLint and TypeScript are not installed (npm ci in tests/web): ' + error.message);
}

const eslint = new ESLint({cwd: root, overrideConfigFile: join(here, 'eslint.config.mjs')});
const results = await eslint.lintFiles(['src/web/**/*.js']);
const formatter = await eslint.loadFormatter('stylish');
const lint = formatter.format(results);
if (lint) console.log(lint);
const lintFaults =
    results.reduce((sum, result) => sum + result.errorCount + result.warningCount, 0);
if (results.length === 0) {
  console.log('ESLint found no scripts under src/web');
  process.exit(1);
}

const types =
    spawnSync(process.execPath, [tsc, '-p', join(here, 'tsconfig.json')], {stdio: 'inherit'});
if (types.status !== 0) console.log('TypeScript\'s checker found faults (above)');
process.exit(lintFaults === 0 && types.status === 0 ? 0 : 1);
