// ESLint for the page's scripts, run by scripts/check-lint.sh from the top of
// the tree, so the patterns below are relative to it. ESLint's recommended
// rules catch the faults a browser would only show at run time: unused and
// undefined names, unreachable code, duplicate keys.
import js from '@eslint/js';
import globals from 'globals';

export default [
  js.configs.recommended,
  {
    // The page loads its scripts as modules, in a window.
    files: ['web/**/*.js'],
    languageOptions: { ecmaVersion: 'latest', sourceType: 'module', globals: globals.browser },
  },
  {
    // The player runs in the audio thread's scope, which has no window.
    files: ['web/player-worklet.js'],
    languageOptions: { globals: globals.audioWorklet },
  },
  {
    // What the page runs before its modules is a plain script, which a page
    // opened as a file runs too.
    files: ['web/boot.js'],
    languageOptions: { sourceType: 'script' },
  },
  {
    files: ['web/service-worker.js'],
    languageOptions: { sourceType: 'script', globals: globals.serviceworker },
  },
  {
    // The scripts that make the site run in Node.js.
    files: ['scripts/**/*.mjs'],
    languageOptions: { ecmaVersion: 'latest', sourceType: 'module', globals: globals.node },
  },
  {
    // The core runs in a worker, which has no window either.
    files: ['web/core-worker.js'],
    languageOptions: { globals: globals.worker },
  },
  {
    // The browser tests run in Node.js, and hand the page functions that run in it.
    files: ['tests/web/**/*.mjs'],
    languageOptions: {
      ecmaVersion: 'latest',
      sourceType: 'module',
      globals: { ...globals.node, ...globals.browser },
    },
  },
];
