// One title bar in every window of the real host: the title at the same
// place from the window's top left whatever the window's width, one close
// glyph, a close target of at least 24 x 24, and a focus mark on the close
// button that stands out from the bar by at least 3:1.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import type { Page } from 'puppeteer-core';
import { Harness, type WindowLabel } from '../src/harness.js';
import { waitFor } from '../src/wait.js';

let h: Harness;

const ROUTES: { label: WindowLabel; path: string; page: string }[] = [
  { label: 'secondary', path: '/about', page: 'About' },
  { label: 'secondary', path: '/help', page: 'Help' },
  { label: 'secondary', path: '/setting', page: 'Setting' },
  { label: 'main', path: '/0', page: 'Palettes' },
  { label: 'main', path: '/2', page: 'Randomizer' },
  { label: 'main', path: '/3', page: 'SmartSelection' },
];

interface Bar {
  titleLeft: number;
  titleTop: number;
  glyph: { width: number; height: number };
  target: { width: number; height: number };
  rightGap: number;
}

function measure(page: Page): Promise<Bar> {
  return page.evaluate(() => {
    const bar = document.querySelector('header') as HTMLElement;
    const box = bar.getBoundingClientRect();
    const title = (bar.querySelector('[data-testid="bar-title"]') as HTMLElement).getBoundingClientRect();
    const close = bar.querySelector('button[aria-label="关闭"]') as HTMLElement;
    const target = close.getBoundingClientRect();
    const glyph = (close.querySelector('svg') as SVGElement).getBoundingClientRect();
    return {
      titleLeft: Math.round(title.left - box.left),
      titleTop: Math.round(title.top - box.top),
      glyph: { width: Math.round(glyph.width), height: Math.round(glyph.height) },
      target: { width: target.width, height: target.height },
      rightGap: Math.round(box.right - target.right),
    };
  });
}

/** Switches a window to `path` as the add-in does ("1" main, "4" secondary). */
async function open(label: WindowLabel, path: string): Promise<void> {
  const page = h.page(label);
  await waitFor(
    `the ${label} window to switch to ${path}`,
    async () => {
      await h.sendToPages((label === 'main' ? '1' : '4') + path.slice(1));
      await new Promise((r) => setTimeout(r, 300));
      return (await page.evaluate(() => location.pathname)) === path;
    },
    { timeoutMs: 20_000 },
  );
  await h.sendToHost(label === 'main' ? '00' : '01');
  await h.waitForVisibility(label, 'visible');
}

/** Waits until the page has sized its window (its width unchanged for 600 ms). */
async function settled(page: Page): Promise<void> {
  let last = -1;
  let since = Date.now();
  for (const until = Date.now() + 10_000; Date.now() < until;) {
    const width = await page.evaluate(() => window.innerWidth);
    if (width !== last) {
      last = width;
      since = Date.now();
    } else if (Date.now() - since >= 600) return;
    await new Promise((r) => setTimeout(r, 100));
  }
}

/** WCAG contrast ratio of two rgb()/rgba() colours (alpha ignored). */
function contrast(a: string, b: string): number {
  const lum = (c: string) => {
    const [r, g, bl] = (c.match(/[\d.]+/g) ?? ['0', '0', '0']).slice(0, 3).map((v) => {
      const s = Number(v) / 255;
      return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r! + 0.7152 * g! + 0.0722 * bl!;
  };
  const [hi, lo] = [lum(a), lum(b)].sort((x, y) => y - x);
  return (hi! + 0.05) / (lo! + 0.05);
}

describe('one title bar', () => {
  before(async () => {
    h = await Harness.start();
  });
  after(async () => {
    await h?.close();
  });

  it('puts the title, the close glyph and its target in the same place on every page', async () => {
    const bars: Record<string, Bar> = {};
    for (const route of ROUTES) {
      const page = h.page(route.label);
      await open(route.label, route.path);
      await page.waitForSelector(`[data-page="${route.page}"]`, { timeout: 15_000 });
      await page.waitForSelector('header [data-testid="bar-title"]', { timeout: 15_000 });
      await settled(page);
      bars[route.path] = await measure(page);
    }
    const first = bars['/about']!;
    for (const [path, bar] of Object.entries(bars)) {
      assert.ok(bar.target.width >= 24 && bar.target.height >= 24, `${path} target ${JSON.stringify(bar.target)}`);
      assert.deepEqual(
        { left: bar.titleLeft, top: bar.titleTop, glyph: bar.glyph, right: bar.rightGap },
        { left: first.titleLeft, top: first.titleTop, glyph: first.glyph, right: first.rightGap },
        `${path} against /about: ${JSON.stringify(bars)}`,
      );
    }
  });

  it('marks the focused close button with at least 3:1 against the bar', async () => {
    const page = h.page('secondary');
    await open('secondary', '/about');
    await page.waitForSelector('[data-page="About"]', { timeout: 15_000 });
    await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
    let mark: { style: string; width: number; colour: string; bar: string; focused: boolean } | undefined;
    for (let i = 0; i < 20; i++) {
      await page.keyboard.press('Tab');
      mark = await page.evaluate(() => {
        const el = document.activeElement as HTMLElement;
        const s = getComputedStyle(el);
        return {
          style: s.outlineStyle,
          width: parseFloat(s.outlineWidth),
          colour: s.outlineColor,
          bar: getComputedStyle(document.querySelector('header') as HTMLElement).backgroundColor,
          focused: el.getAttribute('aria-label') === '关闭',
        };
      });
      if (mark.focused) break;
    }
    assert.ok(mark?.focused, 'Tab reaches the close button');
    assert.equal(mark.style, 'solid');
    assert.ok(mark.width >= 2, JSON.stringify(mark));
    const ratio = contrast(mark.colour, mark.bar);
    assert.ok(ratio >= 3, `focus mark ${mark.colour} on ${mark.bar}: ${ratio.toFixed(2)}:1`);
  });
});
