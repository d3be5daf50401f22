// Lint rules of the stand-ins (tools/*) and the end-to-end suite (e2e/),
// run from the repository root with this file (scripts/lint): the
// TypeScript rules and the type-aware promise checks of the front end.

import js from '@eslint/js';
import { dirname } from 'node:path';
import tseslint from 'typescript-eslint';
import { typeChecked } from './eslint.config.js';

const root = dirname(import.meta.dirname);

export default tseslint.config(
  { ignores: ['**/node_modules/**', '**/dist/**', 'e2e/output/**'] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    files: ['tools/*/src/**/*.ts', 'tools/*/test/**/*.ts', 'e2e/src/**/*.ts', 'e2e/test/**/*.ts'],
    languageOptions: { parserOptions: { projectService: true, tsconfigRootDir: root } },
    rules: {
      ...typeChecked,
      // node:test's describe/it/before/after hand their promise to the runner.
      '@typescript-eslint/no-floating-promises': [
        'error',
        {
          allowForKnownSafeCalls: [
            {
              from: 'package',
              package: 'node:test',
              name: ['describe', 'it', 'test', 'before', 'after', 'beforeEach', 'afterEach'],
            },
          ],
        },
      ],
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_', varsIgnorePattern: '^_' }],
    },
  },
  {
    // The stand-ins' tests read reply bodies as plain JSON.
    files: ['tools/*/test/**/*.ts'],
    rules: { '@typescript-eslint/no-explicit-any': 'off' },
  },
);
