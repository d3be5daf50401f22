// Both languages in the real host: every route in both windows in Chinese and
// in English (screenshots of each in e2e/output/), English chosen on the
// settings page, no Han character on screen in English (text, placeholders,
// accessible names, titles; the language's own name "中文" aside), and the
// choice kept across a restart of the host and a reload.

import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { Harness, type LoggedMessage, type WindowLabel } from '../src/harness.js';
import { waitFor } from '../src/wait.js';
import { HAN, readableTexts } from '../src/screenText.js';

let h: Harness;

const table = (lng: string) =>
  JSON.parse(readFileSync(new URL(`../../ui/src/i18n/${lng}.json`, import.meta.url), 'utf8')) as Record<string, string>;
const ZH = table('zh');
const EN = table('en');

/** The one Han text English mode may show: the language's own name on the settings page. */
const EVERY_LANGUAGE = new Set(['中文']);

// Chinese texts of the table (those the English table does not also hold: it keeps "语言/Language").
const EN_VALUES = new Set(Object.values(EN));
const CHINESE_ONLY = new Map<string, string[]>();
for (const [key, text] of Object.entries(ZH)) {
  if (!HAN.test(text) || EN_VALUES.has(text) || EVERY_LANGUAGE.has(text)) continue;
  CHINESE_ONLY.set(text, [...(CHINESE_ONLY.get(text) ?? []), key]);
}

/** Every route, each opened in both windows ("1" + route moves the main window, "4" + route the secondary). */
const ROUTES = [
  '4',
  '5',
  '6',
  '7',
  '0',
  '1',
  '2',
  '3',
  'a1',
  'a2',
  'setting',
  'about',
  'help',
  'feedback',
  'online_material',
  'uploader',
];
const WINDOWS: WindowLabel[] = ['main', 'secondary'];
const PREFIX: Record<WindowLabel, string> = { main: '1', secondary: '4' };

async function quietly<T>(what: () => Promise<T>, fallback: T): Promise<T> {
  try {
    return await what();
  } catch (err) {
    // The page is between two documents.
    if (/destroyed|detached|navigat/i.test(String(err))) return fallback;
    throw err;
  }
}

/** The window's route once its page has drawn (frame there, nothing loading). */
async function drawnRoute(label: WindowLabel): Promise<string | null> {
  return quietly(
    () =>
      h
        .page(label)
        .evaluate(() =>
          document.readyState === 'complete' &&
          document.querySelector('[data-frame]') !== null &&
          document.querySelector('[data-page-loading]') === null
            ? location.pathname
            : null,
        ),
    null,
  );
}

/** Opens `route` in a window, asking again while a fresh document is still connecting to the add-in. */
async function open(label: WindowLabel, route: string): Promise<string> {
  const target = '/' + route;
  let reached = '';
  try {
    await waitFor(
      `the ${label} window on ${target}`,
      async () => {
        reached = (await drawnRoute(label)) ?? '';
        if (reached === target) return true;
        await h.sendToPages(PREFIX[label] + route);
        return false;
      },
      { timeoutMs: 20_000, intervalMs: 1500 },
    );
  } catch {
    // A page may send the window elsewhere (e.g. a signed-out visit); check what is there.
  }
  // Let the page's first service answers arrive.
  await new Promise((done) => setTimeout(done, 1500));
  return (await drawnRoute(label)) ?? reached;
}

/** Texts a person sees in the window. */
async function screenTexts(label: WindowLabel): Promise<string[]> {
  return quietly(() => readableTexts(h.page(label)), []);
}

/** Table texts of Chinese among `texts`: a whole text, or a longer table text inside one. */
function chineseFromTable(texts: string[]): { shown: string; text: string; keys: string[] }[] {
  const found: { shown: string; text: string; keys: string[] }[] = [];
  for (const shown of texts) {
    if (EVERY_LANGUAGE.has(shown) || !HAN.test(shown)) continue;
    for (const [text, keys] of CHINESE_ONLY) {
      if (shown === text || (text.length >= 4 && shown.includes(text))) found.push({ shown, text, keys });
    }
  }
  return found;
}

async function pageMessages(since: number): Promise<string[]> {
  return (await h.received(since)).filter((m: LoggedMessage) => m.kind === 'page').map((m) => m.text);
}

/** A token from the account stand-in, as a sign-in page would store it. */
async function signIn(): Promise<void> {
  const res = await fetch(`${h.servicesUrl}/account/accounts/native_login`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ email_or_phone: 'demo@example.com', code: '123456', version: '1.3.2' }),
  });
  const reply = (await res.json()) as { code: number; data?: { token?: string; accountId?: string | number } };
  assert.equal(reply.code, 0, `the stand-in signs in: ${JSON.stringify(reply)}`);
  await h.writeStore('accountId', String(reply.data?.accountId ?? ''));
  await h.writeStore('token', reply.data?.token ?? '');
}

async function showBoth(): Promise<void> {
  await h.sendToHost('00');
  await h.sendToHost('01');
  await h.waitForVisibility('main', 'visible', 15_000);
  await h.waitForVisibility('secondary', 'visible', 15_000);
}

/** Han texts seen in English, by window and route ("main /6"). */
const hanByRoute = new Map<string, Set<string>>();

/** Opens every route in both windows, with a screenshot of each; in English, notes every Han text seen. */
async function everyRoute(lng: 'zh' | 'en'): Promise<void> {
  for (const route of ROUTES) {
    for (const label of WINDOWS) {
      const reached = await open(label, route);
      await h.screenshot(label, `language-${lng}-${label}-${route}`);
      const lang = await quietly(() => h.page(label).evaluate(() => document.documentElement.lang), '');
      assert.equal(lang, lng, `the ${label} window on /${route} (at ${reached}) is in ${lng}`);
      if (lng !== 'en') continue;
      const han = (await screenTexts(label)).filter((text) => HAN.test(text) && !EVERY_LANGUAGE.has(text));
      if (han.length > 0) hanByRoute.set(`${label} /${route}`, new Set(han));
    }
  }
}

describe('both languages on every route', () => {
  before(async () => {
    h = await Harness.start();
    await signIn();
    await showBoth();
  });

  after(async () => {
    await h?.close();
  });

  it('Chinese: every route draws in both windows (screenshots)', async () => {
    await everyRoute('zh');
  });

  it('choosing English on the settings page sends "0c0" then "09" and turns both windows English', async () => {
    const page = h.page('secondary');
    await open('secondary', 'setting');
    await page.click('#tab-general');
    await page.waitForSelector('#language-en', { visible: true, timeout: 10_000 });
    const names = await page.$$eval('#language-zh, #language-en', (inputs) =>
      inputs.map((i) => i.closest('label')?.textContent ?? ''),
    );
    assert.deepEqual(names, ['中文', 'English']);
    assert.equal(await page.$eval('#language-en', (el) => (el as HTMLInputElement).disabled), false);
    const since = await h.mark();
    await page.click('#language-en');
    await waitFor('"0c0" then "09"', async () => (await pageMessages(since)).includes('09'), { timeoutMs: 15_000 });
    const sent = (await pageMessages(since)).filter((t) => t === '0c0' || t === '0c1' || t === '09');
    assert.deepEqual(sent.slice(0, 2), ['0c0', '09']);
    assert.equal(await h.readStore('language', 'secondary'), 'en');
    await waitFor('both windows in English', async () => {
      const langs = await Promise.all(
        WINDOWS.map((w) => quietly(() => h.page(w).evaluate(() => document.documentElement.lang), '')),
      );
      return langs.every((l) => l === 'en');
    });
    assert.equal(await page.$eval('#clear-cache', (el) => el.textContent), 'Clear cache');
  });

  it('English: no Han character on screen on any route of either window ("中文" aside)', async () => {
    await everyRoute('en');
    const found = Object.fromEntries([...hanByRoute].map(([where, texts]) => [where, [...texts]]));
    const file = join(h.outputDir, 'language-han-in-english.json');
    writeFileSync(file, JSON.stringify(found, null, 2) + '\n');
    const report = Object.entries(found).map(
      ([where, texts]) => `${where}: ${texts.map((t) => JSON.stringify(t)).join(', ')}`,
    );
    assert.deepEqual(report, [], `Han texts on screen in English (also in ${file}):\n${report.join('\n')}`);
  });

  it('the choice survives a restart of the host: both windows start in English', async () => {
    await h.restartHost();
    await showBoth();
    for (const label of WINDOWS) {
      await waitFor(`the ${label} window drawn after the restart`, async () => (await drawnRoute(label)) !== null, {
        timeoutMs: 30_000,
      });
      assert.equal(await h.page(label).evaluate(() => document.documentElement.lang), 'en');
    }
    await h.page('secondary').waitForSelector('#check-update', { timeout: 15_000 });
    assert.equal(await h.page('secondary').$eval('#check-update', (el) => el.textContent), 'Check for update');
    await h.screenshot('secondary', 'language-en-after-restart');
  });

  it('a reload draws its first page in English, with no Chinese first', async () => {
    const page = h.page('secondary');
    // Records the first text the new document's root shows.
    await page.evaluateOnNewDocument(() => {
      const w = window as Window & { e2eFirstText?: string };
      const seen = new MutationObserver(() => {
        const text = document.getElementById('root')?.textContent ?? '';
        if (text.trim() !== '' && w.e2eFirstText === undefined) {
          w.e2eFirstText = text;
          seen.disconnect();
        }
      });
      document.addEventListener('DOMContentLoaded', () =>
        seen.observe(document.getElementById('root') ?? document.body, {
          childList: true,
          subtree: true,
          characterData: true,
        }),
      );
    });
    await page.reload();
    await page.waitForSelector('#check-update', { timeout: 20_000 });
    const first = await page.evaluate(() => (window as Window & { e2eFirstText?: string }).e2eFirstText ?? '');
    assert.ok(first.includes('Check for update'), `the first drawn text is English: ${first}`);
    assert.deepEqual(chineseFromTable([first]), [], `no Chinese in the first drawn text: ${first}`);
    assert.ok(!HAN.test(first.replace(/中文/g, '')), `no Han character in the first drawn text: ${first}`);
  });
});
