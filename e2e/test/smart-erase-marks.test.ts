// Lasso and rectangle marks in smart erase, in the real host: an outline
// drawn with the lasso (the mouse in Chinese, the keyboard alone in English)
// or a dragged rectangle goes to the erase service as a mask that covers
// exactly the drawn polygon; undo walks back over erase results, and holding
// C shows the original.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import type { Page } from 'puppeteer-core';
import { describeFindings, seriousViolations } from '../src/a11y.js';
import { Harness } from '../src/harness.js';
import { decodePng, type DecodedPng } from '../src/png.js';
import { hanOnScreen } from '../src/screenText.js';
import { openSmartErase } from '../src/smartErase.js';
import { waitFor } from '../src/wait.js';

let h: Harness;
const pageErrors: string[] = [];
const ERASE_PATH = '/account/profiles/call_ai_erase_api';
/** Pixels this close to an edge of the outline may go either way. */
const EDGE = 2;

type Pt = [number, number];

const page = (): Page => h.page('main');
const attr = (name: string) =>
  page().$eval('[data-page="SmartErase"]', (el, n) => el.getAttribute(n), name) as Promise<string | null>;

async function lastMask(): Promise<DecodedPng> {
  const all = (await (await fetch(`${h.servicesAdminUrl}/requests?service=account`)).json()) as {
    path: string;
    body: string;
  }[];
  const sent = all.filter((r) => r.path === ERASE_PATH);
  assert.ok(sent.length > 0, 'an erase request was sent');
  return decodePng(Buffer.from((JSON.parse(sent.at(-1)!.body) as { mask: string }).mask, 'base64'));
}

function inside(poly: Pt[], x: number, y: number): boolean {
  let odd = false;
  for (let i = 0, j = poly.length - 1; i < poly.length; j = i++) {
    const [xi, yi] = poly[i]!;
    const [xj, yj] = poly[j]!;
    if (yi > y !== yj > y && x < ((xj - xi) * (y - yi)) / (yj - yi) + xi) odd = !odd;
  }
  return odd;
}

function edgeDistance(poly: Pt[], x: number, y: number): number {
  let best = Infinity;
  for (let i = 0, j = poly.length - 1; i < poly.length; j = i++) {
    const [ax, ay] = poly[j]!;
    const [bx, by] = poly[i]!;
    const dx = bx - ax;
    const dy = by - ay;
    const t = Math.max(0, Math.min(1, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy || 1)));
    best = Math.min(best, Math.hypot(ax + t * dx - x, ay + t * dy - y));
  }
  return best;
}

/** Checks that the mask marks the polygon's inside and nothing else (edges aside). */
function assertMaskIs(mask: DecodedPng, poly: Pt[]): void {
  assert.deepEqual({ width: mask.width, height: mask.height }, { width: 560, height: 420 });
  const wrong: string[] = [];
  let marked = 0;
  for (let y = 0; y < mask.height; y++) {
    for (let x = 0; x < mask.width; x++) {
      const alpha = mask.data[(y * mask.width + x) * 4 + 3]!;
      if (alpha > 0) marked++;
      const cx = x + 0.5;
      const cy = y + 0.5;
      if (edgeDistance(poly, cx, cy) <= EDGE) continue;
      if (alpha > 0 !== inside(poly, cx, cy)) wrong.push(`${x},${y}`);
    }
  }
  assert.deepEqual(wrong.slice(0, 10), [], `${wrong.length} pixels differ from the outline`);
  assert.ok(marked > 1000, `the mask marks the inside (${marked} pixels)`);
}

async function loadShape(viaKeyboard: boolean): Promise<void> {
  if (viaKeyboard) {
    await page().focus('#erase-use-shape');
    await page().keyboard.press('Enter');
  } else {
    await page().click('#erase-use-shape');
  }
  await page().waitForSelector('[data-canvas="560x420"]', { timeout: 15_000 });
}

async function waitForHistory(n: number): Promise<void> {
  await waitFor(`history of ${n}`, async () => (await attr('data-history')) === String(n), { timeoutMs: 20_000 });
  await waitFor('the busy overlay to go', async () => (await attr('data-busy')) === '0');
}

async function focusedId(): Promise<string> {
  return page().evaluate(() => {
    const el = document.activeElement as HTMLElement | null;
    return el?.id || (el?.hasAttribute('data-canvas') ? 'canvas' : '');
  });
}

async function tabTo(id: string, max = 60): Promise<void> {
  const seen: string[] = [];
  for (let i = 0; i < max; i++) {
    const now = await focusedId();
    if (now === id) return;
    seen.push(now);
    await page().keyboard.press('Tab');
  }
  assert.fail(`Tab never reached ${id}; focus went ${seen.join(' ')}`);
}

async function press(key: 'ArrowLeft' | 'ArrowRight' | 'ArrowUp' | 'ArrowDown', times: number): Promise<void> {
  await page().keyboard.down('Shift');
  for (let i = 0; i < times; i++) await page().keyboard.press(key);
  await page().keyboard.up('Shift');
}

describe('smart erase: lasso marks', () => {
  before(async () => {
    h = await Harness.start();
    page().on('pageerror', (err) => pageErrors.push(String(err)));
    const res = await fetch(`${h.servicesUrl}/account/accounts/native_login`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ email_or_phone: 'demo@example.com', code: '123456' }),
    });
    await h.writeStore('token', ((await res.json()) as { token: string }).token);
    await openSmartErase(h);
  });

  after(async () => {
    await h?.close();
  });

  it('with the mouse: the lasso outline is the mask sent to the eraser', async () => {
    await loadShape(false);
    await page().click('#erase-mode-lasso');
    await waitFor(
      'lasso mode',
      async () => (await page().$eval('[data-canvas]', (el) => el.getAttribute('data-mode'))) === 'lasso',
    );
    const box = (await (await page().$('[data-canvas]'))!.boundingBox())!;
    const outline: Pt[] = [
      [100, 80],
      [400, 100],
      [300, 330],
      [120, 300],
    ];
    await page().mouse.move(box.x + outline[0]![0], box.y + outline[0]![1]);
    await page().mouse.down();
    for (const [x, y] of outline.slice(1)) await page().mouse.move(box.x + x, box.y + y, { steps: 20 });
    await page().mouse.up();
    await waitFor(
      'the outline to be kept',
      async () => (await page().$eval('[data-canvas]', (el) => el.getAttribute('data-strokes'))) === '1',
    );
    await h.screenshot('main', 'smart-erase-lasso');
    const findings = await seriousViolations(page());
    assert.deepEqual(findings, [], describeFindings(findings));
    await page().click('#erase-run');
    await waitForHistory(2);
    assertMaskIs(await lastMask(), outline);

    // A dragged rectangle marks its whole inside, on the result.
    await page().click('#erase-mode-rect');
    await page().mouse.move(box.x + 60, box.y + 240);
    await page().mouse.down();
    await page().mouse.move(box.x + 220, box.y + 380, { steps: 10 });
    await page().mouse.up();
    await waitFor(
      'the rectangle to be kept',
      async () => (await page().$eval('[data-canvas]', (el) => el.getAttribute('data-strokes'))) === '1',
    );
    await page().click('#erase-run');
    await waitForHistory(3);
    assertMaskIs(await lastMask(), [
      [60, 240],
      [220, 240],
      [220, 380],
      [60, 380],
    ]);

    // Undo goes back over the erase to the first result, with the rectangle that was sent; redo forward again.
    await page().click('#erase-undo');
    await waitFor('the first result again', async () => (await attr('data-history')) === '2');
    assert.equal(await page().$eval('[data-canvas]', (el) => el.getAttribute('data-strokes')), '1');
    await page().click('#erase-redo');
    await waitFor('the second result again', async () => (await attr('data-history')) === '3');
    assert.deepEqual(pageErrors, []);
  });

  it('with the keyboard alone, in English: an outline traced with the arrow keys is the mask sent', async () => {
    await h.writeStore('language', 'en');
    await page().reload();
    await page().waitForSelector('#erase-use-shape', { timeout: 20_000 });
    await waitFor(
      'the page in English',
      async () => (await page().$eval('#erase-use-shape', (el) => el.textContent)) === 'Use Selected Shape',
    );
    await loadShape(true);
    await page().evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
    // The mode buttons are one stop for Tab; the arrow keys move within them.
    await tabTo('erase-mode-brush');
    await page().keyboard.press('ArrowRight');
    await page().keyboard.press('ArrowRight');
    assert.equal(await focusedId(), 'erase-mode-lasso');
    await page().keyboard.press('Enter');
    await waitFor(
      'lasso mode',
      async () => (await page().$eval('[data-canvas]', (el) => el.getAttribute('data-mode'))) === 'lasso',
    );
    await tabTo('canvas');
    // The cursor starts at the centre (280, 210); Shift+arrow moves 20 pixels.
    await press('ArrowLeft', 4);
    await press('ArrowUp', 3);
    await page().keyboard.press(' ');
    await press('ArrowRight', 10);
    await press('ArrowDown', 10);
    await page().keyboard.press('Enter');
    await waitFor(
      'the outline to be kept',
      async () => (await page().$eval('[data-canvas]', (el) => el.getAttribute('data-strokes'))) === '1',
    );
    await tabTo('erase-run');
    await page().keyboard.press('Enter');
    await waitForHistory(2);
    assertMaskIs(await lastMask(), [
      [200, 150],
      [400, 150],
      [400, 350],
    ]);
    assert.deepEqual(await hanOnScreen(page()), [], 'no Chinese on the page in English');
    await h.screenshot('main', 'smart-erase-lasso-en');

    // Holding C shows the picture as it was loaded; letting go, the result.
    const comparing = () => page().$eval('[data-canvas]', (el) => el.getAttribute('data-comparing'));
    await page().keyboard.down('c');
    await waitFor('the original shown', async () => (await comparing()) === '1');
    await page().keyboard.up('c');
    await waitFor('the result shown again', async () => (await comparing()) === '0');
    // Ctrl+Z goes back over the erase.
    await page().keyboard.down('Control');
    await page().keyboard.press('z');
    await page().keyboard.up('Control');
    await waitFor('the loaded picture again', async () => (await attr('data-history')) === '1');
    assert.deepEqual(pageErrors, []);
  });
});
