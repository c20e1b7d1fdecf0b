// ESLint over the page's scripts (src/web/**/*.js), run by check_scripts.mjs: the recommended
// rules, no empty block (a failure must reach the page's status or the test), named constants
// instead of bare numbers, and functions of the C++'s size.
import js from '@eslint/js';
import globals from 'globals';

export default [
  js.configs.recommended,
  {
    files: ['**/*.js'],
    languageOptions: {
      ecmaVersion: 2022,
      sourceType: 'script',
      globals: {...globals.browser, krsx: 'readonly', krsxZip: 'readonly'},
    },
    rules: {
      'no-empty': ['error', {allowEmptyCatch: false}],
      'no-unused-vars': ['error', {args: 'after-used', caughtErrors: 'none'}],
      'no-magic-numbers': [
        'error', {
          ignore: [-1, 0, 1, 2, 4, 8, 16, 24],
          ignoreArrayIndexes: true,
          ignoreDefaultValues: true,
          ignoreClassFieldInitialValues: true,
          detectObjects: false,
        }
      ],
      'max-lines-per-function':
          ['error', {max: 50, skipBlankLines: true, skipComments: true, IIFEs: false}],
      'max-depth': ['error', 4],
      'prefer-const': 'error',
      'no-var': 'error',
      'eqeqeq': 'error',
      'strict': ['error', 'global'],
    },
  },
  {
    // The zip format's records: each field's offset and value is written beside its name.
    files: ['**/zip.js'],
    rules: {'no-magic-numbers': 'off'},
  },
];
