// Lint rules of the front end. Besides the usual TypeScript and React hook
// checks, import/no-restricted-paths keeps the layers pointing one way:
//   utils (pure) <- host, addin, notices, i18n <- services <- stores <- hooks
//   <- components <- pages, and no page imports another page.
// services get the sign-in token through the provider the stores install,
// so they never import stores.

import js from '@eslint/js';
import importX from 'eslint-plugin-import-x';
import reactHooks from 'eslint-plugin-react-hooks';
import { readdirSync } from 'node:fs';
import tseslint from 'typescript-eslint';
import { createTypeScriptImportResolver } from 'eslint-import-resolver-typescript';

const src = './src';
const layer = (...dirs) => dirs.map((d) => `${src}/${d}`);

// Each zone: files in `target` may not import from `from`.
const zones = [
  {
    target: layer('utils'),
    from: layer('host', 'addin', 'notices', 'i18n', 'services', 'stores', 'hooks', 'components', 'pages', 'App.tsx'),
    message: 'utils is pure: it imports nothing of the app.',
  },
  {
    target: layer('host', 'addin', 'notices', 'i18n'),
    from: layer('services', 'stores', 'hooks', 'components', 'pages', 'App.tsx'),
    message: 'host, addin, notices and i18n sit below services, stores, hooks, components and pages.',
  },
  {
    target: layer('services'),
    from: layer('stores', 'hooks', 'components', 'pages', 'App.tsx'),
    message: 'services sit below stores: the token comes through provideToken, never from a store.',
  },
  {
    target: layer('stores'),
    from: layer('hooks', 'components', 'pages', 'App.tsx'),
    message: 'stores sit below hooks, components and pages.',
  },
  {
    target: layer('hooks'),
    from: layer('components', 'pages', 'App.tsx'),
    message: 'hooks import no component or page.',
  },
  {
    target: layer('components'),
    from: layer('pages', 'App.tsx'),
    message: 'components import no page.',
  },
];

const pageDirs = readdirSync(new URL('./src/pages', import.meta.url), { withFileTypes: true })
  .filter((d) => d.isDirectory())
  .map((d) => d.name);
for (const page of pageDirs) {
  zones.push({
    target: `${src}/pages/${page}`,
    from: `${src}/pages`,
    except: [`./${page}`],
    message: 'A page never imports another page: move the shared piece to components/ or hooks/.',
  });
}

/** The type-aware rules, shared with the stand-ins' and the end-to-end suite's configuration. */
export const typeChecked = {
  '@typescript-eslint/no-floating-promises': 'error',
  '@typescript-eslint/no-misused-promises': ['error', { checksVoidReturn: { attributes: false } }],
  '@typescript-eslint/await-thenable': 'error',
};

export default tseslint.config(
  { ignores: ['dist/**', 'node_modules/**', 'bench/**', 'src/generated/**'] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    files: ['src/**/*.{ts,tsx}'],
    plugins: { 'import-x': importX, 'react-hooks': reactHooks },
    settings: { 'import-x/resolver-next': [createTypeScriptImportResolver({ project: './tsconfig.json' })] },
    rules: {
      'import-x/no-restricted-paths': ['error', { zones }],
      'react-hooks/rules-of-hooks': 'error',
      'react-hooks/exhaustive-deps': 'warn',
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_', varsIgnorePattern: '^_' }],
    },
  },
  {
    files: ['src/**/*.test.{ts,tsx}', 'src/test/**'],
    rules: { '@typescript-eslint/no-non-null-assertion': 'off' },
  },
  // Checks that need the types: a promise is awaited, returned, or handed
  // to something that handles its failure (`void` marks one left on purpose).
  {
    files: ['src/**/*.{ts,tsx}'],
    languageOptions: { parserOptions: { projectService: true, tsconfigRootDir: import.meta.dirname } },
    rules: typeChecked,
  },
);
