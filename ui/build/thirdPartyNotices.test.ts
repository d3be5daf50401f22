import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, sep } from 'node:path';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { noticesOf, noticesText, packageFolderOf } from './thirdPartyNotices';

let root = '';
const nm = () => join(root, 'node_modules');

function pkg(path: string, manifest: object, files: Record<string, string> = {}): void {
  const folder = join(nm(), path);
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, 'package.json'), JSON.stringify(manifest));
  for (const [name, text] of Object.entries(files)) writeFileSync(join(folder, name), text);
}

beforeEach(() => {
  root = mkdtempSync(join(tmpdir(), 'notices-'));
});
afterEach(() => rmSync(root, { recursive: true, force: true }));

describe('the package a bundled module comes from', () => {
  it.each([
    ['/app/src/App.tsx', null],
    ['/app/node_modules/react/cjs/react.production.js', '/app/node_modules/react'],
    ['/app/node_modules/@mui/material/Button/Button.js', '/app/node_modules/@mui/material'],
    ['/app/node_modules/a/node_modules/b/index.js?commonjs-exports', '/app/node_modules/a/node_modules/b'],
    ['\0/app/node_modules/zod/index.js', '/app/node_modules/zod'],
    ['/app/node_modules/@scope', null],
  ])('%s', (id, folder) => {
    const native = (p: string) => p.split('/').join(sep);
    expect(packageFolderOf(native(id))).toBe(folder === null ? null : native(folder));
  });
});

describe('notices of the bundled packages', () => {
  it('names each package once with its licence text, counts them by licence, and says when a package ships no licence file', () => {
    pkg('react', { name: 'react', version: '19.3.1', license: 'MIT' }, { LICENSE: 'MIT License\nCopyright Meta' });
    pkg(
      '@noble/hashes',
      { name: '@noble/hashes', version: '2.5.0', license: 'MIT' },
      { 'LICENSE.md': 'The MIT License (MIT)' },
    );
    pkg(
      'rxjs',
      { name: 'rxjs', version: '7.8.2', license: 'Apache-2.0' },
      { 'LICENSE.txt': 'Apache License', NOTICE: 'rxjs notice' },
    );
    pkg('old', { name: 'old', version: '1.0.0', licenses: [{ type: 'BSD-2-Clause' }] });
    // A nested package.json without a name (dist/esm) is not the package.
    mkdirSync(join(nm(), 'rxjs', 'dist'), { recursive: true });
    const ids = [
      join(nm(), 'react', 'index.js'),
      join(nm(), 'react', 'cjs', 'react.js'),
      join(nm(), '@noble', 'hashes', 'sha1.js'),
      join(nm(), 'rxjs', 'dist', 'esm', 'index.js'),
      join(nm(), 'old', 'index.js'),
      join(root, 'src', 'App.tsx'),
    ];
    const notices = noticesOf(ids);
    expect(notices.map((n) => `${n.name}@${n.version} ${n.license}`).sort()).toEqual([
      '@noble/hashes@2.5.0 MIT',
      'old@1.0.0 BSD-2-Clause',
      'react@19.3.1 MIT',
      'rxjs@7.8.2 Apache-2.0',
    ]);
    const text = noticesText(notices);
    expect(text).toContain('code of 4 packages');
    expect(text).toMatch(/MIT: 2\n {2}Apache-2.0: 1\n {2}BSD-2-Clause: 1/);
    expect(text).toContain('react 19.3.1 (MIT)\n' + '='.repeat(72) + '\nMIT License\nCopyright Meta');
    expect(text).toContain('Apache License\n\nrxjs notice');
    expect(text).toContain('old 1.0.0 (BSD-2-Clause)\n' + '='.repeat(72) + '\nThe package ships no licence file');
    // Sorted by name: the scoped package first.
    expect(text.indexOf('@noble/hashes 2.5.0')).toBeLessThan(text.indexOf('react 19.3.1'));
  });
});
