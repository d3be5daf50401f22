// The data scales of the palette browser in the real host, used as a person
// would: with the mouse in Chinese, then with the keyboard alone in English.
// The viridis scale at six steps carries its published colours to the
// add-in in the usual "00" theme insertion; a whole scale is copied as hex
// codes and saved as a GIMP palette through the host's real save dialog.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import type { Page } from 'puppeteer-core';
import { describeFindings, seriousViolations } from '../src/a11y.js';
import { Harness } from '../src/harness.js';
import { answerFileDialog } from '../src/saveDialog.js';
import { hanOnScreen } from '../src/screenText.js';
import { clipboardText } from '../src/clipboard.js';
import { waitFor } from '../src/wait.js';

let h: Harness;
const pageErrors: string[] = [];

// Viridis at six steps, as published (matplotlib's table, sampled at 0, 0.2, ... 1).
const VIRIDIS_6 = ['#440154', '#414487', '#2a788e', '#22a884', '#7ad151', '#fde725'];

const page = (): Page => h.page('main');

async function slideTheme(): Promise<string[] | null> {
  const res = await fetch(`${h.adminUrl}/slide`);
  return ((await res.json()) as { theme: string[] | null }).theme;
}

/** Switches the main window to the palette browser as the add-in does and shows it. */
async function openPalettes(): Promise<void> {
  await waitFor(
    'the main window to show the palette browser',
    async () => {
      if ((await page().$('[data-page="Palettes"]')) !== null) return true;
      await h.sendToPages('10');
      await new Promise((r) => setTimeout(r, 300));
      return false;
    },
    { timeoutMs: 20_000, describe: async () => page().url() },
  );
  await h.sendToHost('00');
  await h.waitForVisibility('main', 'visible');
}

const scaleColours = (id: string) =>
  page().$$eval(`[data-scale="${id}"] [data-color]`, (els) => els.map((e) => e.getAttribute('data-color') ?? ''));

async function focused(): Promise<{
  id: string;
  text: string;
  scale: string;
  action: string;
  role: string;
  steps: boolean;
}> {
  return page().evaluate(() => {
    const el = document.activeElement as HTMLElement | null;
    return {
      id: el?.id ?? '',
      text: el?.textContent ?? '',
      scale: el?.closest('[data-scale]')?.getAttribute('data-scale') ?? '',
      action: el?.getAttribute('data-action') ?? (el?.hasAttribute('data-apply') ? 'apply' : ''),
      role: el?.getAttribute('role') ?? '',
      steps: el?.closest('#scale-steps') !== null && el?.closest('#scale-steps') !== undefined,
    };
  });
}

async function tabTo(what: string, wanted: (f: Awaited<ReturnType<typeof focused>>) => boolean, max = 60) {
  for (let i = 0; i < max; i++) {
    if (wanted(await focused())) return;
    await page().keyboard.press('Tab');
  }
  assert.fail(`Tab never reached ${what}; focus on ${JSON.stringify(await focused())}`);
}

describe('data scales', () => {
  before(async () => {
    h = await Harness.start();
    page().on('pageerror', (err) => pageErrors.push(String(err)));
  });

  after(async () => {
    await h?.close();
  });

  it('with the mouse: viridis at six steps goes to the add-in as "00" and its six hex codes', async () => {
    await openPalettes();
    await page().waitForSelector('#palettes-tab-scales', { visible: true, timeout: 15_000 });
    await page().click('#palettes-tab-scales');
    await page().waitForSelector('[data-scale="viridis"] [data-color]', { timeout: 10_000 });
    assert.equal(await page().$eval('#palettes-tab-scales', (el) => el.textContent), '数据色阶');
    assert.deepEqual(await scaleColours('viridis'), VIRIDIS_6);
    assert.ok(await page().$('[data-scale="viridis"] [data-vision]'), 'the scale has its colour-vision badge');
    await h.screenshot('main', 'palettes-data-scales');
    const findings = await seriousViolations(page());
    assert.deepEqual(findings, [], describeFindings(findings));

    const since = await h.mark();
    await page().click('[data-scale="viridis"] [data-apply]');
    const expected = '00' + VIRIDIS_6.join(',');
    await h.waitForReceived((m) => m.kind === 'page' && m.text === expected, { since, what: expected });
    assert.deepEqual(await slideTheme(), VIRIDIS_6);

    // The whole scale as a GIMP palette, through the host's own save dialog.
    const file = join(h.hostDir, 'viridis.gpl');
    await page().click('[data-scale="viridis"] [data-palette-more]');
    await page().waitForSelector('[role="menuitem"][data-action="gpl"]', { visible: true });
    await page().click('[role="menuitem"][data-action="gpl"]');
    await answerFileDialog('保存配色', file);
    await waitFor('the palette file', async () => {
      try {
        return readFileSync(file, 'utf8').length > 0;
      } catch {
        return false;
      }
    });
    const lines = readFileSync(file, 'utf8').trimEnd().split('\n');
    assert.deepEqual(lines.slice(0, 4), ['GIMP Palette', 'Name: Viridis (6)', 'Columns: 6', '#']);
    assert.deepEqual(
      lines.slice(4).map((l) => l.split('\t')[1]),
      VIRIDIS_6,
    );
    assert.deepEqual(pageErrors, []);
  });

  it('with the keyboard alone, in English: nine steps shown, six sent, the hex codes copied', async () => {
    await h.writeStore('language', 'en');
    await page().reload();
    await page().waitForSelector('#palettes-tab-scales', { visible: true, timeout: 20_000 });
    await waitFor(
      'the page in English',
      async () => (await page().$eval('#palettes-tab-scales', (el) => el.textContent)) === 'Data scales',
    );
    await page().evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
    await tabTo('the collection tab', (f) => f.id === 'palettes-tab-collection' || f.id === 'palettes-tab-scales');
    if ((await focused()).id === 'palettes-tab-collection') await page().keyboard.press('ArrowRight');
    await page().keyboard.press('Enter');
    await page().waitForSelector('[data-scale="viridis"] [data-color]', { timeout: 10_000 });
    assert.deepEqual(await hanOnScreen(page()), [], 'no Chinese on the data scales view in English');

    await tabTo('the steps slider', (f) => f.steps);
    await page().keyboard.press('End');
    await waitFor('nine steps', async () => (await scaleColours('viridis')).length === 9);
    const nine = await scaleColours('viridis');
    assert.deepEqual([nine[0], nine[8]], [VIRIDIS_6[0], VIRIDIS_6[5]], 'the same scale, end to end');

    await tabTo("viridis's Apply", (f) => f.scale === 'viridis' && f.action === 'apply');
    const since = await h.mark();
    await page().keyboard.press('Enter');
    // More than six steps: the scale drawn again at six, the most a theme holds.
    const expected = '00' + VIRIDIS_6.join(',');
    await h.waitForReceived((m) => m.kind === 'page' && m.text === expected, { since, what: expected });
    assert.deepEqual(
      (await h.received(since)).filter((m) => m.kind === 'page' && m.text.startsWith('00')).map((m) => m.text),
      [expected],
    );

    // The menu of the scale, opened and used with the keyboard: the nine codes on the clipboard.
    await page().keyboard.press('Tab');
    assert.equal((await focused()).scale, 'viridis');
    await page().keyboard.press('Enter');
    await page().waitForSelector('[role="menuitem"][data-action="copy"]', { visible: true });
    await waitFor('the menu to take the focus', async () => (await focused()).role === 'menuitem');
    assert.equal((await focused()).action, 'copy');
    await page().keyboard.press('Enter');
    await waitFor('the hex codes on the clipboard', async () => {
      return (await clipboardText()) === nine.join(', ');
    });
    await h.screenshot('main', 'palettes-data-scales-en');
    assert.deepEqual(await hanOnScreen(page()), []);
    assert.deepEqual(pageErrors, []);
  });
});
