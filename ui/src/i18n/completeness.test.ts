import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import en from './en.json';
import zh from './zh.json';

// Vitest runs from the front end's folder (its config sits there).
const SRC = join(process.cwd(), 'src/');

/** Pieces that show as written in every language, so neither table holds them. */
const SHOWN_AS_WRITTEN = new Set(['', ' - ', 'lumora']);
/** English entries that hold Chinese on purpose: the same text in every language. */
const SAME_IN_EVERY_LANGUAGE = new Set(['Language Setting']);

const HAN = /[\u3000-\u303f\u3400-\u9fff\uff00-\uffef]/;
// t('key'), t("key"), t(`key`) and i18n.t(...): the literal first argument. A
// template literal with a placeholder is not a fixed key and is skipped.
const T_CALL = /\bt\(\s*(['"`])((?:\\.|(?!\1)[^\\])*)\1/g;

function sourceFiles(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) return sourceFiles(path);
    return /\.(ts|tsx)$/.test(name) && !/\.test\.tsx?$/.test(name) ? [path] : [];
  });
}

/** Every literal key passed to t() in `text`. */
export function keysIn(text: string): string[] {
  const keys: string[] = [];
  for (const match of text.matchAll(T_CALL)) {
    const [, quote, body = ''] = match;
    if (quote === '`' && body.includes('${')) continue;
    keys.push(body.replace(/\\(.)/g, '$1'));
  }
  return keys;
}

/** Key -> files that use it. */
function usedKeys(): Map<string, string[]> {
  const used = new Map<string, string[]>();
  for (const file of sourceFiles(SRC)) {
    for (const key of keysIn(readFileSync(file, 'utf8'))) {
      used.set(key, [...(used.get(key) ?? []), file.slice(SRC.length)]);
    }
  }
  return used;
}

describe('key finder', () => {
  it.each([
    [`t('Wrong password')`, ['Wrong password']],
    [`i18n.t("Details:") + t( 'a\\'b' )`, ['Details:', "a'b"]],
    ['t(`left-seconds`) t(`x ${y}`)', ['left-seconds']],
    [`const tt = format('x'); t(key)`, []],
  ])('%s', (text, keys) => {
    expect(keysIn(text)).toEqual(keys);
  });
});

describe('both string tables are complete', () => {
  const tables = { en: en as Record<string, string>, zh: zh as Record<string, string> };
  const used = usedKeys();

  it('finds the keys the pages use', () => {
    expect(used.has('Click to refresh')).toBe(true);
    expect(used.has('left-seconds')).toBe(true);
  });

  it.each(['en', 'zh'] as const)('every key used in the code has a "%s" entry', (lng) => {
    const missing = [...used]
      .filter(([key]) => !SHOWN_AS_WRITTEN.has(key) && !(key in tables[lng]))
      .map(([key, files]) => `${JSON.stringify(key)} (${files.join(', ')})`);
    expect(missing, `keys without a "${lng}" entry`).toEqual([]);
  });

  it('the two tables hold the same keys', () => {
    expect(
      Object.keys(en).filter((k) => !(k in zh)),
      'English only',
    ).toEqual([]);
    expect(
      Object.keys(zh).filter((k) => !(k in en)),
      'Chinese only',
    ).toEqual([]);
  });

  it('no English entry holds Chinese text, and no entry is empty', () => {
    const chinese = Object.entries(en).filter(([k, v]) => HAN.test(v) && !SAME_IN_EVERY_LANGUAGE.has(k));
    expect(Object.fromEntries(chinese)).toEqual({});
    const empty = [...Object.entries(en), ...Object.entries(zh)].filter(([, v]) => v.trim() === '');
    expect(empty).toEqual([]);
  });
});
