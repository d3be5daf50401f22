#!/usr/bin/env node
// Remembers which host sources clang-tidy last found clean, so that
// scripts/lint-host checks again only what changed. A source's key covers the
// checks (.clang-tidy, clang-tidy's version), its compile command, the
// contents of every file of this tree it includes and the path, size and
// modification time of every system header it includes, as ninja recorded
// them at the last build. A source ninja knows no includes of is always
// checked.
//
//   node scripts/tidy-cache.mjs pending BUILD FILE...   prints the FILEs to check
//   node scripts/tidy-cache.mjs record BUILD FILE...    FILEs were found clean

import { createHash } from 'node:crypto';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, realpathSync, statSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';

const [mode, build, ...files] = process.argv.slice(2);
if (!['pending', 'record'].includes(mode) || !build) {
  console.error('usage: tidy-cache.mjs pending|record BUILD FILE...');
  process.exit(2);
}
const root = resolve(dirname(new URL(import.meta.url).pathname), '..');
const cacheDir = join(build, 'clang-tidy-cache');

const sha = (text) => createHash('sha256').update(text).digest('hex');

// What every key shares: the checks and the tool.
const common = sha(
  readFileSync(join(root, '.clang-tidy'), 'utf8') + execFileSync('clang-tidy', ['--version'], { encoding: 'utf8' }),
);

// Each source's compile command.
const commands = new Map();
for (const entry of JSON.parse(readFileSync(join(build, 'compile_commands.json'), 'utf8')))
  commands.set(resolve(entry.directory, entry.file), entry.command ?? entry.arguments.join(' '));

// Each source's includes, from ninja's log of the last build.
const includes = new Map();
let current = null;
for (const line of execFileSync('ninja', ['-C', build, '-t', 'deps'], {
  encoding: 'utf8',
  maxBuffer: 256 << 20,
}).split('\n')) {
  if (!line.startsWith(' ')) {
    current = line.includes('(VALID)') ? [] : null;
    continue;
  }
  const dep = line.trim();
  if (current === null || !dep) continue;
  if (current.length === 0) includes.set(resolve(build, dep), current);
  current.push(resolve(build, dep));
}

const seen = new Map();
function stamp(path) {
  let s = seen.get(path);
  if (s === undefined) {
    try {
      const real = realpathSync(path);
      if (real.startsWith(root + '/')) s = `${real} ${sha(readFileSync(real))}`;
      else {
        const st = statSync(real);
        s = `${real} ${st.size} ${st.mtimeMs}`;
      }
    } catch {
      s = `${path} gone`;
    }
    seen.set(path, s);
  }
  return s;
}

function keyOf(file) {
  const path = resolve(root, file);
  const deps = includes.get(path);
  const command = commands.get(path);
  if (!deps || command === undefined) return null;
  return sha([common, command, ...deps.map(stamp)].join('\n'));
}

if (mode === 'pending') {
  for (const file of files) {
    const key = keyOf(file);
    if (!key || !existsSync(join(cacheDir, key))) console.log(file);
  }
} else {
  mkdirSync(cacheDir, { recursive: true });
  for (const file of files) {
    const key = keyOf(file);
    if (key) writeFileSync(join(cacheDir, key), file + '\n');
  }
}
