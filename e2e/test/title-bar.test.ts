// One title bar in every window of the real host: on every route of both
// windows the bar has the same height, the title sits at the same place from
// the window's top left whatever the window's width, one close glyph in the
// same place, a close target of at least 24 x 24, nothing of the page drawn
// over the bar or pushed out of the window below it, and a focus mark on the
// close button that stands out from the bar by at least 3:1. Each route is
// saved as title-bar-<window>-<route>.png in e2e/output/.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import type { Page } from 'puppeteer-core';
import { Harness, type WindowLabel } from '../src/harness.js';
import { signInThroughStore } from '../src/material.js';
import { waitFor } from '../src/wait.js';

let h: Harness;

interface Route {
  label: WindowLabel;
  path: string;
  page: string;
}

// The account page first, while nobody is signed in; the rest signed in.
const SIGNED_OUT: Route = { label: 'main', path: '/4', page: 'Account' };
const SIGNED_IN: Route[] = [
  { label: 'main', path: '/0', page: 'Palettes' },
  { label: 'main', path: '/1', page: 'PaletteGenerator' },
  { label: 'main', path: '/2', page: 'Randomizer' },
  { label: 'main', path: '/3', page: 'SmartSelection' },
  { label: 'main', path: '/5', page: 'Profile' },
  { label: 'main', path: '/6', page: 'PersonalSpace' },
  { label: 'main', path: '/7', page: 'UploadImg' },
  { label: 'main', path: '/online_material', page: 'OnlineMaterial' },
  { label: 'main', path: '/uploader', page: 'Uploader' },
  { label: 'main', path: '/a1', page: 'SmartErase' },
  { label: 'main', path: '/a2', page: 'ProteinVisualization' },
  { label: 'secondary', path: '/about', page: 'About' },
  { label: 'secondary', path: '/help', page: 'Help' },
  { label: 'secondary', path: '/setting', page: 'Setting' },
  { label: 'secondary', path: '/feedback', page: 'Feedback' },
];

interface Bar {
  top: number;
  height: number;
  /** The title text, logo or back arrow; null on the material pages' search strip. */
  title: { left: number; top: number } | null;
  glyph: { width: number; height: number };
  target: { width: number; height: number };
  closeTop: number;
  rightGap: number;
  /** Page elements drawn over the bar. */
  covering: string[];
  /** Texts, controls and pictures of the page that reach out of the window and cannot be scrolled to. */
  cut: string[];
}

async function measure(page: Page): Promise<Bar> {
  // tsx names the helper functions below with a `__name` call the page lacks.
  await page.evaluate('window.__name = window.__name || ((f) => f)');
  return page.evaluate(() => {
    const name = (el: Element) => {
      const text = (el.textContent ?? '').trim().slice(0, 24);
      return `${el.tagName.toLowerCase()}${el.id ? '#' + el.id : ''}${text ? ` "${text}"` : ''}`;
    };
    const bar = document.querySelector('[data-drag-region="true"]') as HTMLElement;
    const box = bar.getBoundingClientRect();
    const title = bar.querySelector('[data-testid="bar-title"], [role="img"], button[aria-label="返回"]');
    const titleBox = title?.getBoundingClientRect();
    const close = bar.querySelector('button[aria-label="关闭"]') as HTMLElement;
    const target = close.getBoundingClientRect();
    const glyph = (close.querySelector('svg') as SVGElement).getBoundingClientRect();

    const covering = new Set<string>();
    for (let x = box.left + 2; x < box.right - 1; x += 12) {
      for (const y of [box.top + 1, box.top + box.height / 2, box.bottom - 1]) {
        const hit = document.elementFromPoint(x, y);
        if (hit && !bar.contains(hit)) covering.add(name(hit));
      }
    }

    // Shown: no ancestor hidden or transparent (fading panels, closed menus).
    const shown = (el: Element) => {
      for (let a: Element | null = el; a; a = a.parentElement) {
        const s = getComputedStyle(a);
        if (s.display === 'none' || s.visibility === 'hidden' || s.opacity === '0') return false;
      }
      return true;
    };
    // What a scroll box holds can be scrolled to; else the nearest box that hides its overflow cuts it.
    const clip = (el: Element): { scrolls: boolean; box: DOMRect } | null => {
      let hides: DOMRect | null = null;
      for (let a = el.parentElement; a && a !== document.body; a = a.parentElement) {
        const s = getComputedStyle(a);
        const o = s.overflowX + ' ' + s.overflowY;
        if (/auto|scroll/.test(o)) return { scrolls: true, box: a.getBoundingClientRect() };
        if (!hides && /hidden|clip/.test(o)) hides = a.getBoundingClientRect();
      }
      return hides ? { scrolls: false, box: hides } : null;
    };
    const cut = new Set<string>();
    const frame = document.querySelector('[data-frame]') ?? document.body;
    const things = Array.from(
      frame.querySelectorAll(
        'button, input, textarea, select, a, img, svg, canvas, [role="tab"], [role="button"], [role="switch"], h1, h2, h3, h4, h5, h6, p, span, label',
      ),
    );
    for (const el of things) {
      const r = el.getBoundingClientRect();
      if (r.width < 1 || r.height < 1 || bar.contains(el) || !shown(el)) continue;
      if (el.closest('svg') !== el && el.closest('svg')) continue;
      const c = clip(el);
      if (c?.scrolls) continue;
      const limit = c ? c.box : new DOMRect(0, 0, innerWidth, innerHeight);
      const over = Math.max(r.bottom - Math.min(limit.bottom, innerHeight), limit.top - r.top, 0);
      if (over > 1) cut.add(`${name(el)} by ${Math.round(over)} px`);
    }

    return {
      // Whole pixels: a window zoomed to fit its screen measures 23.99 for 24.
      top: Math.round(box.top),
      height: Math.round(box.height),
      title: titleBox ? { left: Math.round(titleBox.left - box.left), top: Math.round(titleBox.top - box.top) } : null,
      glyph: { width: Math.round(glyph.width), height: Math.round(glyph.height) },
      target: { width: Math.round(target.width), height: Math.round(target.height) },
      closeTop: Math.round(target.top - box.top),
      rightGap: Math.round(box.right - target.right),
      covering: [...covering],
      cut: [...cut],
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

  const bars: Record<string, Bar> = {};

  it('draws one bar on every route of both windows and saves a picture of each', async () => {
    const visit = async (route: Route) => {
      const page = h.page(route.label);
      await open(route.label, route.path);
      await page.waitForSelector(`[data-page="${route.page}"]`, { timeout: 15_000 });
      await page.waitForSelector('[data-drag-region="true"] button[aria-label="关闭"]', { timeout: 15_000 });
      await page.waitForFunction(() => document.querySelector('[data-page-loading]') === null, { timeout: 15_000 });
      await settled(page);
      // Let the page's first service answers arrive and draw.
      await new Promise((r) => setTimeout(r, 1000));
      bars[`${route.label} ${route.path}`] = await measure(page);
      await h.screenshot(route.label, `title-bar-${route.label}-${route.path.slice(1)}`);
    };
    await visit(SIGNED_OUT);
    await signInThroughStore(h);
    for (const route of SIGNED_IN) await visit(route);
    assert.equal(Object.keys(bars).length, SIGNED_IN.length + 1);
  });

  it('gives every bar the same height, title place, glyph and close button place', () => {
    const table = JSON.stringify(
      Object.fromEntries(
        Object.entries(bars).map(([k, b]) => [k, { height: b.height, title: b.title, close: b.closeTop }]),
      ),
    );
    const [firstKey, first] = Object.entries(bars)[0]!;
    const firstTitle = Object.values(bars).find((b) => b.title)!.title;
    for (const [route, bar] of Object.entries(bars)) {
      assert.equal(bar.top, 0, `${route}: the bar sits at the window's top`);
      assert.ok(bar.target.width >= 24 && bar.target.height >= 24, `${route} target ${JSON.stringify(bar.target)}`);
      assert.deepEqual(
        { height: bar.height, glyph: bar.glyph, closeTop: bar.closeTop, right: bar.rightGap },
        { height: first.height, glyph: first.glyph, closeTop: first.closeTop, right: first.rightGap },
        `${route} against ${firstKey}: ${table}`,
      );
      if (bar.title) assert.deepEqual(bar.title, firstTitle, `${route} title place: ${table}`);
    }
  });

  it('lets nothing of the page cover the bar or fall out of the window below it', () => {
    const faults = Object.entries(bars).flatMap(([route, bar]) => [
      ...bar.covering.map((el) => `${route}: ${el} covers the bar`),
      ...bar.cut.map((el) => `${route}: ${el} cut off`),
    ]);
    assert.deepEqual(faults, []);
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
