// The feedback and help pages in the real host against the support stand-in:
// a feedback with two screenshots reaching the service with the right body,
// the fresh start on every add-in visit, and the searchable help catalogue.

import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import type { ElementHandle } from 'puppeteer-core';
import { Harness } from '../src/harness.js';
import { waitFor } from '../src/wait.js';

let h: Harness;
let files = '';

// Two small real pictures (1 x 1 pixel, red and blue).
const RED_PNG = 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z8AAAAMBAQDJ/pLvAAAAAElFTkSuQmCC';
const BLUE_PNG = 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGNgYPgPAAEDAQAIicLsAAAAAElFTkSuQmCC';

interface KeptFeedback {
  user_email: string;
  content: string;
  subject: string;
  attachments: { FileName: string; Content: string }[];
}

async function keptFeedback(): Promise<KeptFeedback[]> {
  return (await (await fetch(`${h.servicesAdminUrl}/feedback`)).json()) as KeptFeedback[];
}

type Marked = { e2eOld?: boolean };

/**
 * Sends "4feedback" and waits for a feedback page that was not there before
 * (the page is mounted anew on every visit, in the same document).
 */
async function openFeedback(): Promise<void> {
  const page = h.page('secondary');
  await page.evaluate(() => {
    (window as Marked).e2eOld = true;
    const form = document.querySelector('[data-page="Feedback"]');
    if (form) (form as Marked).e2eOld = true;
  });
  await h.sendToPages('4feedback');
  await waitFor(
    'a new feedback page',
    async () =>
      page.evaluate(() => {
        const form = document.querySelector('[data-page="Feedback"]');
        return (
          location.pathname === '/feedback' &&
          !!form &&
          !(form as Marked).e2eOld &&
          !!document.querySelector('#feedback-submit')
        );
      }),
    { timeoutMs: 20_000 },
  );
  assert.equal(
    await page.evaluate(() => (window as Marked).e2eOld),
    true,
    'the document stays: the page starts afresh without a reload',
  );
}

/** Sends a secondary-window route until the page is there (a fresh document connects to the add-in late). */
async function goTo(route: string, selector: string): Promise<void> {
  const page = h.page('secondary');
  await waitFor(
    `the secondary window on /${route}`,
    async () => {
      if (await page.$(selector)) return true;
      await h.sendToPages('4' + route);
      return false;
    },
    { timeoutMs: 20_000, intervalMs: 1000 },
  );
}

async function typeInto(selector: string, text: string): Promise<void> {
  const page = h.page('secondary');
  await page.click(selector, { clickCount: 3 });
  await page.keyboard.press('Backspace');
  await page.type(selector, text);
}

async function upload(slot: number, path: string): Promise<void> {
  const page = h.page('secondary');
  const input = (await page.waitForSelector(`#slot-${slot}-input`)) as ElementHandle<HTMLInputElement>;
  await input.uploadFile(path);
  await page.waitForSelector(`#slot-${slot}-image`, { timeout: 10_000 });
}

describe('feedback and help pages', () => {
  before(async () => {
    h = await Harness.start();
    files = mkdtempSync(join(tmpdir(), 'lumora-e2e-feedback-'));
    writeFileSync(join(files, 'red.png'), Buffer.from(RED_PNG, 'base64'));
    writeFileSync(join(files, 'blue.png'), Buffer.from(BLUE_PNG, 'base64'));
    await h.sendToHost('01');
    await h.waitForVisibility('secondary', 'visible');
  });

  after(async () => {
    await h?.close();
    if (files) rmSync(files, { recursive: true, force: true });
  });

  it('sends a feedback with two screenshots, in slot order, with the chip text as subject', async () => {
    await openFeedback();
    const page = h.page('secondary');
    await page.click('::-p-text(错误反馈)');
    await typeInto('#feedback-content', 'Inserting a palette freezes the ribbon.');
    await upload(3, join(files, 'blue.png'));
    await upload(1, join(files, 'red.png'));
    await typeInto('#feedback-email', 'Ada@Example.COM');
    await h.screenshot('secondary', 'feedback-filled');
    const before = (await keptFeedback()).length;
    await page.click('#feedback-submit');
    await page.waitForSelector('[data-feedback-notice="success"]', { timeout: 15_000 });
    assert.equal(await page.$eval('[data-feedback-notice="success"]', (el) => el.textContent), '提交成功');

    const kept = await keptFeedback();
    assert.equal(kept.length, before + 1, 'the stand-in took one feedback');
    assert.deepEqual(kept[kept.length - 1], {
      ...kept[kept.length - 1],
      user_email: 'ada@example.com',
      content: 'Inserting a palette freezes the ribbon.',
      subject: '错误反馈',
      attachments: [
        { FileName: 'red.png', Content: RED_PNG },
        { FileName: 'blue.png', Content: BLUE_PNG },
      ],
    });
    // The page keeps what was typed.
    assert.equal(await page.$eval('#feedback-content', (el) => (el as HTMLTextAreaElement).value.length > 0), true);
  });

  for (const [how, away] of [
    ['through the about page', 'about'],
    ['straight from the feedback page', null],
  ] as const) {
    it(`starts as at first open on the next visit from the add-in, ${how}`, async () => {
      await openFeedback();
      const page = h.page('secondary');
      // Everything a visit can leave: chip, both fields, an attachment, a
      // refusal notice and a field marked invalid.
      await page.click('::-p-text(界面反馈)');
      await typeInto('#feedback-email', '13800000000');
      await page.click('#feedback-submit');
      await page.waitForSelector('#feedback-email[aria-invalid="true"]', { timeout: 10_000 });
      await typeInto('#feedback-content', 'Left over from the last visit.');
      await upload(0, join(files, 'red.png'));
      const refused = (await page.waitForSelector('#slot-2-input')) as ElementHandle<HTMLInputElement>;
      writeFileSync(join(files, 'anim.gif'), 'GIF89a');
      await refused.uploadFile(join(files, 'anim.gif'));
      await page.waitForSelector('[data-feedback-notice="error"]', { timeout: 10_000 });
      await h.screenshot('secondary', `feedback-before-leaving-${away ?? 'nowhere'}`);

      if (away) await goTo(away, `[data-page="About"]`);
      await openFeedback();
      await h.screenshot('secondary', `feedback-fresh-${away ?? 'nowhere'}`);
      assert.equal(await page.$eval('#feedback-content', (el) => (el as HTMLTextAreaElement).value), '');
      assert.equal(await page.$eval('#feedback-email', (el) => (el as HTMLInputElement).value), '');
      assert.equal(await page.$('[aria-invalid="true"]'), null, 'no field marked');
      assert.deepEqual(
        await page.$$eval('[data-page="Feedback"] [aria-pressed="true"]', (els) => els.length),
        0,
        'no chip chosen',
      );
      assert.deepEqual(await page.$$('[id$="-image"][id^="slot-"]'), []);
      assert.equal(await page.$('[data-feedback-notice]'), null);
      // The fresh page sends only what this visit entered.
      await typeInto('#feedback-content', 'Second visit.');
      await typeInto('#feedback-email', 'bob@example.com');
      await page.click('#feedback-submit');
      await page.waitForSelector('[data-feedback-notice="success"]', { timeout: 15_000 });
      const kept = await keptFeedback();
      assert.deepEqual(kept[kept.length - 1], {
        ...kept[kept.length - 1],
        user_email: 'bob@example.com',
        content: 'Second visit.',
        subject: 'Not Selected',
        attachments: [],
      });
    });
  }

  it('shows the catalogue of the support service and narrows it as the user types', async () => {
    await goTo('help', '[data-page="Help"]');
    const page = h.page('secondary');
    await page.waitForSelector('[data-entry]', { timeout: 20_000 });
    const names = () => page.$$eval('[data-entry]', (els) => els.map((e) => e.getAttribute('data-entry')));
    const all = await names();
    assert.ok(all.length >= 12, `the whole catalogue is listed (${all.length})`);
    assert.equal(all[0], '调色板', 'in the order received');
    // An entry with an icon shows it once loaded from the service.
    await waitFor('the first icon to load', () =>
      page.$eval('[data-entry="调色板"] img', (img) => (img as HTMLImageElement).naturalWidth === 32),
    );
    await page.type('#help-search', '旋转');
    await waitFor('the list to narrow', async () => (await names()).length < all.length);
    assert.equal((await names())[0], '三维旋转');
    await h.screenshot('secondary', 'help-search');
  });

  it('the about page shows the front end version and update date', async () => {
    await goTo('about', '[data-page="About"]');
    const page = h.page('secondary');
    assert.equal(await page.$eval('#current-version', (el) => el.textContent), '当前版本：1.3.2');
    assert.equal(await page.$eval('#update-time', (el) => el.textContent), '更新时间：20241210');
    await h.screenshot('secondary', 'about');
  });
});
