// Locked colours in the palette generator, in the real host: a picture of
// seven colours is extracted by the palette service stand-in; colours of a
// candidate are locked with the mouse (Chinese) and with the keyboard alone
// (English), the candidate is drawn again, and the locked colours stay in
// their places, in what is shown and in the "00" insertion the add-in gets.

import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import type { ElementHandle, Page } from 'puppeteer-core';
import { describeFindings, seriousViolations } from '../src/a11y.js';
import { Harness } from '../src/harness.js';
import { bandedPng } from '../src/palettes.js';
import { hanOnScreen } from '../src/screenText.js';
import { waitFor } from '../src/wait.js';

let h: Harness;
let scratch = '';
const pageErrors: string[] = [];
const SEVEN = ['#0052D9', '#E34D59', '#00A870', '#ED7B2F', '#8E44AD', '#F1C40F', '#34495E'];

const page = (): Page => h.page('main');

async function openGenerator(): Promise<void> {
  await waitFor(
    'the main window to show the palette generator',
    async () => {
      if ((await page().$('[data-page="PaletteGenerator"]')) !== null) return true;
      await h.sendToPages('11');
      await new Promise((r) => setTimeout(r, 300));
      return false;
    },
    { timeoutMs: 20_000, describe: async () => page().url() },
  );
  await h.sendToHost('00');
  await h.waitForVisibility('main', 'visible');
}

async function loadPicture(): Promise<void> {
  const input = (await page().waitForSelector('[data-dropzone] input[type="file"]', {
    timeout: 15_000,
  })) as ElementHandle<HTMLInputElement>;
  await input.uploadFile(join(scratch, 'seven.png'));
  await page().waitForSelector('[data-picture] img[alt="seven.png"]', { timeout: 10_000 });
}

/** The colours candidate `plan` shows. */
const planColours = (plan: number) =>
  page().$$eval(`[data-plan="${plan}"] [data-palette] [data-color]`, (d) =>
    d.map((e) => e.getAttribute('data-color') ?? ''),
  );
const lockState = (plan: number) =>
  page().$$eval(`[data-plan="${plan}"] [data-lock]`, (b) => b.map((e) => e.getAttribute('aria-pressed') === 'true'));

async function focused(): Promise<{ plan: string; lock: string; regenerate: boolean; insert: boolean }> {
  return page().evaluate(() => {
    const el = document.activeElement as HTMLElement | null;
    return {
      plan: el?.closest('[data-plan]')?.getAttribute('data-plan') ?? '',
      lock: el?.getAttribute('data-lock') ?? '',
      regenerate: el?.hasAttribute('data-regenerate') ?? false,
      insert: el?.hasAttribute('data-insert') ?? false,
    };
  });
}

async function tabTo(what: string, wanted: (f: Awaited<ReturnType<typeof focused>>) => boolean, max = 80) {
  for (let i = 0; i < max; i++) {
    if (wanted(await focused())) return;
    await page().keyboard.press('Tab');
  }
  assert.fail(`Tab never reached ${what}; focus on ${JSON.stringify(await focused())}`);
}

/** Waits until candidate `plan` shows something other than `before`. */
async function waitForChange(plan: number, before: string[]): Promise<string[]> {
  let now: string[] = before;
  await waitFor(`candidate ${plan} drawn again`, async () => {
    now = await planColours(plan);
    return now.join() !== before.join();
  });
  return now;
}

async function insertAndRead(plan: number, viaKeyboard: boolean): Promise<string> {
  const since = await h.mark();
  if (viaKeyboard) {
    await tabTo(`candidate ${plan}'s Insert`, (f) => f.plan === String(plan) && f.insert);
    await page().keyboard.press('Enter');
  } else {
    await page().click(`[data-plan="${plan}"] [data-insert]`);
  }
  const m = await h.waitForReceived((x) => x.kind === 'page' && x.text.startsWith('00'), {
    since,
    what: 'the theme insertion',
  });
  return m.text;
}

describe('palette generator: locked colours', () => {
  before(async () => {
    scratch = mkdtempSync(join(tmpdir(), 'lumora-e2e-locks-'));
    writeFileSync(join(scratch, 'seven.png'), bandedPng(700, 200, SEVEN));
    h = await Harness.start();
    page().on('pageerror', (err) => pageErrors.push(String(err)));
  });

  after(async () => {
    await h?.close();
    if (scratch) rmSync(scratch, { recursive: true, force: true });
  });

  it('with the mouse: two locked colours stay where they are, the others are drawn again', async () => {
    await openGenerator();
    await loadPicture();
    await page().click('[data-page="PaletteGenerator"] button.MuiButton-contained');
    await page().waitForSelector('[data-plan="0"] [data-lock="4"]', { timeout: 30_000 });
    const before = await planColours(0);
    assert.equal(before.length, 5);

    await page().click('[data-plan="0"] [data-lock="1"]');
    await page().click('[data-plan="0"] [data-lock="3"]');
    assert.deepEqual(await lockState(0), [false, true, false, true, false]);
    assert.equal(
      await page().$eval('[data-plan="0"] [data-lock="1"]', (b) => b.getAttribute('aria-label')),
      `解锁 ${before[1]}`,
    );
    await page().click('[data-plan="0"] [data-regenerate]');
    const after = await waitForChange(0, before);
    assert.deepEqual([after[1], after[3]], [before[1], before[3]], 'the locked colours keep their places');
    assert.ok(
      [0, 2, 4].some((i) => after[i] !== before[i]),
      `an unlocked colour changed: ${before.join()} -> ${after.join()}`,
    );
    await h.screenshot('main', 'palette-generator-locked');
    const findings = await seriousViolations(page());
    assert.deepEqual(findings, [], describeFindings(findings));

    const sent = await insertAndRead(0, false);
    assert.equal(sent, '00' + after.join(','));
    assert.deepEqual(pageErrors, []);
  });

  it('with the keyboard alone, in English: a locked colour survives drawing again', async () => {
    await h.writeStore('language', 'en');
    await page().reload();
    await page().waitForSelector('[data-page="PaletteGenerator"]', { timeout: 20_000 });
    await loadPicture();
    await waitFor('the page in English', async () =>
      (await page().$$eval('button', (b) => b.map((e) => e.textContent))).includes('Generate'),
    );
    await page().evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
    for (let i = 0; i < 20; i++) {
      const text = await page().evaluate(() => document.activeElement?.textContent ?? '');
      if (text === 'Generate') break;
      await page().keyboard.press('Tab');
    }
    await page().keyboard.press('Enter');
    await page().waitForSelector('[data-plan="1"] [data-lock="4"]', { timeout: 30_000 });
    const before = await planColours(1);

    await tabTo("candidate 1's third lock", (f) => f.plan === '1' && f.lock === '2');
    await page().keyboard.press('Enter');
    await waitFor('the lock to hold', async () => (await lockState(1))[2] === true);
    assert.equal(
      await page().$eval('[data-plan="1"] [data-lock="2"]', (b) => b.getAttribute('aria-label')),
      `Unlock ${before[2]}`,
    );
    await tabTo("candidate 1's Regenerate", (f) => f.plan === '1' && f.regenerate);
    await page().keyboard.press(' ');
    const after = await waitForChange(1, before);
    assert.equal(after[2], before[2], 'the locked colour keeps its place');

    const sent = await insertAndRead(1, true);
    assert.equal(sent, '00' + after.join(','));
    assert.equal(sent.slice(2).split(',')[2], before[2]);
    assert.deepEqual(await hanOnScreen(page()), [], 'no Chinese on the page in English');
    await h.screenshot('main', 'palette-generator-locked-en');
    assert.deepEqual(pageErrors, []);
  });
});
