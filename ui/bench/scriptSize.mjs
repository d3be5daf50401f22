// Bytes of script each route loads: the entry script, the front end it loads
// next (boot) with its static imports, plus the route's lazy page chunk and the
// static imports that chunk adds.
// Usage: node bench/scriptSize.mjs [distDir]   (builds into a temporary dir when none is given)

import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const uiDir = resolve(dirname(fileURLToPath(import.meta.url)), '..');
let dist = process.argv[2];
let temporary = false;
if (!dist) {
  dist = mkdtempSync(join(tmpdir(), 'ui-size-'));
  temporary = true;
  execFileSync('npx', ['vite', 'build', '--outDir', dist, '--emptyOutDir', '--manifest', '--logLevel', 'error'], {
    cwd: uiDir,
    stdio: 'inherit',
  });
}
const manifest = JSON.parse(readFileSync(join(dist, '.vite', 'manifest.json'), 'utf8'));
const size = (file) => statSync(join(dist, file)).size;

/** Script files a chunk loads before it runs: itself and its static imports, transitively. */
function closure(key, seen = new Set()) {
  if (seen.has(key)) return seen;
  seen.add(key);
  for (const dep of manifest[key].imports ?? []) closure(dep, seen);
  return seen;
}
const bytesOf = (keys) => [...keys].reduce((sum, k) => sum + size(manifest[k].file), 0);

const entry = closure('index.html');
const start = closure('src/boot.tsx', new Set(entry));
const pages = Object.keys(manifest).filter(
  (k) => /^src\/pages\/[^/]+\/[^/]+\.tsx$/.test(k) && manifest[k].isDynamicEntry,
);
const rows = pages
  .map((key) => {
    const all = closure(key, new Set(start));
    return { page: key.split('/')[2], bytes: bytesOf(all) };
  })
  .sort((a, b) => a.page.localeCompare(b.page));

console.log(`entry script (every window, opens the add-in link): ${bytesOf(entry)} bytes`);
console.log(`entry and front end (every window): ${bytesOf(start)} bytes`);
for (const { page, bytes } of rows) console.log(`  ${page.padEnd(22)} ${String(bytes).padStart(9)} bytes`);
if (temporary) rmSync(dist, { recursive: true, force: true });
