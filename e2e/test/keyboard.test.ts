// Keyboard alone in the real host: the password sign-in form (errors said in
// text, Enter submits) and the material browser (a card's details opened
// with Enter, an insertion pressed twice that inserts once, Escape closing
// the details with the focus back on the card), and Escape in a window:
// first the open dialog, then the window itself.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import type { Page } from 'puppeteer-core';
import { Harness } from '../src/harness.js';
import { openMainPage, serviceMark, serviceRequests, simulatorSlide } from '../src/material.js';
import { waitFor } from '../src/wait.js';

let h: Harness;

/** What has the focus: its test id, name or id, and the material card around it. */
async function focused(page: Page): Promise<{ testId: string; name: string; id: string; card: string }> {
  return page.evaluate(() => {
    const el = document.activeElement as HTMLElement | null;
    return {
      testId: el?.getAttribute('data-testid') ?? '',
      name: el?.getAttribute('name') ?? '',
      id: el?.id ?? '',
      card: el?.closest('[data-material-id]')?.getAttribute('data-material-id') ?? '',
    };
  });
}

/** Presses Tab until `wanted` holds for the focused element; fails after `max` presses. */
async function tabTo(page: Page, what: string, wanted: (f: Awaited<ReturnType<typeof focused>>) => boolean, max = 40) {
  for (let i = 0; i < max; i++) {
    if (wanted(await focused(page))) return;
    await page.keyboard.press('Tab');
  }
  assert.fail(`Tab never reached ${what}; focus on ${JSON.stringify(await focused(page))}`);
}

describe('keyboard alone', () => {
  before(async () => {
    h = await Harness.start();
  });

  after(async () => {
    await h?.close();
  });

  it('signs in with the password form: errors in text, Tab between fields, Enter submits', async () => {
    await h.sendToHost('00');
    await h.waitForVisibility('main', 'visible');
    const page = h.page('main');
    await page.waitForSelector('[data-page="Account"][data-subpage="LOGIN"]', { timeout: 15_000 });
    if ((await page.$eval('[data-page="Account"]', (el) => el.getAttribute('data-login-type'))) !== 'password') {
      await page.focus('#to-password-login');
      await page.keyboard.press('Enter');
      await page.waitForSelector('[data-page="Account"][data-login-type="password"]');
    }
    await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
    await tabTo(page, 'the e-mail / phone field', (f) => f.name === 'emailOrPhone');
    // Enter with both fields empty: what is wrong is said in text, as an alert tied to the field.
    await page.keyboard.press('Enter');
    await page.waitForSelector('[role="alert"]', { timeout: 5000 });
    const described = await page.$eval('input[name="emailOrPhone"]', (el) => {
      const ids = (el.getAttribute('aria-describedby') ?? '').split(' ').filter(Boolean);
      return ids.map((id) => document.getElementById(id)?.textContent ?? '').join(' ');
    });
    assert.notEqual(described.trim(), '', 'the field is described by its error text');

    await page.keyboard.type('demo@example.com');
    await tabTo(page, 'the password field', (f) => f.name === 'plain_password', 5);
    await page.keyboard.type('lumora2024');
    await page.keyboard.press('Enter');
    await h.waitForVisibility('main', 'hidden', 15_000);
    assert.ok(String(await h.readStore('token')).length > 0, 'signed in');
  });

  it('material browser: Enter opens the details, Escape closes them and gives the focus back to the card', async () => {
    await openMainPage(h, 'online_material', 'OnlineMaterial');
    const page = h.page('main');
    await page.waitForSelector('[data-material-id] [data-testid="card-details"]', { timeout: 15_000 });
    await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
    await tabTo(page, "a card's details button", (f) => f.testId === 'card-details');
    const card = (await focused(page)).card;
    assert.notEqual(card, '');

    await page.keyboard.press('Enter');
    await page.waitForSelector('[data-testid="material-popover"]', { visible: true, timeout: 10_000 });
    await page.keyboard.press('Escape');
    await page.waitForSelector('[data-testid="material-popover"]', { hidden: true, timeout: 10_000 });
    assert.deepEqual(
      { testId: (await focused(page)).testId, card: (await focused(page)).card },
      { testId: 'card-details', card },
      'the focus is back on the card',
    );

    // The same card opens again; the insertion pressed twice inserts once.
    await page.keyboard.press(' ');
    await page.waitForSelector('[data-testid="material-popover"]', { visible: true, timeout: 10_000 });
    await tabTo(page, 'the insert button of the details', (f) => f.testId === 'popover-insert', 10);
    const imagesBefore = (await simulatorSlide(h)).images.length;
    const since = await serviceMark(h);
    await page.keyboard.press('Enter');
    await page.keyboard.press('Enter');
    await waitFor('the insertion on the slide', async () => (await simulatorSlide(h)).images.length > imagesBefore, {
      timeoutMs: 15_000,
    });
    // Anything a second press sent would have arrived by now.
    await new Promise((r) => setTimeout(r, 2000));
    assert.equal((await simulatorSlide(h)).images.length, imagesBefore + 1, 'one image inserted');
    const counted = (await serviceRequests(h, 'material', since)).filter((r) =>
      r.path.includes('increment_download_count'),
    );
    assert.equal(counted.length, 1, 'one download counted');

    await page.keyboard.press('Escape');
    await page.waitForSelector('[data-testid="material-popover"]', { hidden: true, timeout: 10_000 });
    assert.equal((await focused(page)).card, card, 'the focus is back on the card');
  });

  it('Escape closes the open dialog first, then hides the window; the close button is at least 24 x 24', async () => {
    const page = h.page('secondary');
    await h.sendToHost('01');
    await h.waitForVisibility('secondary', 'visible');
    await page.waitForSelector('#open-notices', { timeout: 15_000 });
    for (const label of ['main', 'secondary'] as const) {
      // The title bar's close button, or the material pages' title strip's.
      const close = await h.page(label).$eval('header button[aria-label="关闭"], [data-testid="close-button"]', (b) => {
        const r = b.getBoundingClientRect();
        return { width: r.width, height: r.height };
      });
      assert.ok(close.width >= 24 && close.height >= 24, `${label}: ${JSON.stringify(close)}`);
    }
    await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
    await tabTo(page, 'the notices button', (f) => f.id === 'open-notices');
    await page.keyboard.press('Enter');
    await page.waitForSelector('#notices-text', { timeout: 15_000 });
    await page.keyboard.press('Escape');
    await page.waitForSelector('[role="dialog"]', { hidden: true, timeout: 10_000 });
    // The dialog took the first Escape: the window is still there.
    await new Promise((r) => setTimeout(r, 500));
    assert.equal(await h.visibility('secondary'), 'visible');
    await page.keyboard.press('Escape');
    await h.waitForVisibility('secondary', 'hidden');
  });
});
