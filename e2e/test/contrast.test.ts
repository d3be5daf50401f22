// High contrast and the desktop's dark preference in the real host: with
// forced colours the swatches keep their colours and the state marks stay
// visible; a dark desktop leaves the pages in their one (light) look.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import type { CDPSession, Page } from 'puppeteer-core';
import { Harness, type WindowLabel } from '../src/harness.js';
import { waitFor } from '../src/wait.js';

let h: Harness;
// The emulation lasts while its DevTools session does.
const sessions = new Map<WindowLabel, CDPSession>();

/** Emulates the desktop's media features in a window (puppeteer's own check knows no forced-colors). */
async function emulate(label: WindowLabel, forced: 'active' | 'none', scheme: 'dark' | 'light'): Promise<void> {
  let session = sessions.get(label);
  if (!session) {
    session = await h.page(label).createCDPSession();
    sessions.set(label, session);
  }
  await session.send('Emulation.setEmulatedMedia', {
    features: [
      { name: 'forced-colors', value: forced },
      { name: 'prefers-color-scheme', value: scheme },
    ],
  });
}

/** Switches a window to `route` as the add-in does ("1" main, "4" secondary) and waits for `selector`. */
async function open(label: WindowLabel, route: string, selector: string): Promise<Page> {
  const page = h.page(label);
  await waitFor(
    `the ${label} window to switch to /${route}`,
    async () => {
      await h.sendToPages((label === 'main' ? '1' : '4') + route);
      await new Promise((r) => setTimeout(r, 300));
      return (await page.evaluate(() => location.pathname)) === `/${route}`;
    },
    { timeoutMs: 20_000 },
  );
  await h.sendToHost(label === 'main' ? '00' : '01');
  await page.waitForSelector(selector, { timeout: 15_000 });
  return page;
}

/**
 * For each element of `selector`: the colour it draws (computed), the colour
 * it means (its attribute `attr`, normalised by the engine), and the page's
 * own background (what forced colours would draw instead).
 */
function drawnColours(page: Page, selector: string, attr: string) {
  return page.$$eval(
    selector,
    (els, attribute) => {
      const probe = document.createElement('div');
      probe.style.setProperty('forced-color-adjust', 'none');
      document.body.append(probe);
      const out: { drawn: string; meant: string }[] = [];
      for (const el of els) {
        probe.style.background = el.getAttribute(attribute) ?? '';
        out.push({ drawn: getComputedStyle(el).backgroundColor, meant: getComputedStyle(probe).backgroundColor });
      }
      probe.style.background = 'Canvas';
      const canvas = getComputedStyle(probe).backgroundColor;
      probe.remove();
      return { swatches: out, canvas };
    },
    attr,
  );
}

describe('forced colours and the dark preference', () => {
  before(async () => {
    h = await Harness.start();
    for (const label of ['main', 'secondary'] as const) await emulate(label, 'active', 'dark');
  });
  after(async () => {
    for (const session of sessions.values()) await session.detach().catch(() => undefined);
    await h?.close();
  });

  it('keeps the palette drops and filters in their colours, and marks the pressed filter', async () => {
    const page = await open('main', '0', '[data-palette] [data-color]');
    assert.equal(await page.evaluate(() => matchMedia('(forced-colors: active)').matches), true);
    const drops = await drawnColours(page, '[data-palette] [data-color]', 'data-color');
    assert.ok(drops.swatches.length > 0);
    for (const d of drops.swatches) assert.equal(d.drawn, d.meant);
    const filters = await page.$$('[data-filter-index]');
    assert.ok(filters.length > 0, 'colour filters');
    await filters[0]!.click();
    await page.waitForSelector('[data-filter-index][aria-pressed="true"]');
    const mark = await page.$eval('[data-filter-index][aria-pressed="true"]', (el) => {
      const s = getComputedStyle(el);
      return { style: s.outlineStyle, width: parseFloat(s.outlineWidth), colour: s.outlineColor };
    });
    assert.equal(mark.style, 'solid');
    assert.ok(mark.width >= 2, JSON.stringify(mark));
    assert.notEqual(mark.colour, drops.canvas);
    await h.screenshot('main', 'forced-colours-palettes');
  });

  it('keeps the selected tab bar and the switches visible on the settings page', async () => {
    const page = await open('secondary', 'setting', '.MuiTabs-indicator');
    const marks = await page.evaluate(() => {
      const drawn: (string | null)[] = [];
      for (const sel of [
        '.MuiTabs-indicator',
        '.MuiSwitch-switchBase.Mui-checked + .MuiSwitch-track',
        '.MuiSwitch-thumb',
      ]) {
        const el = document.querySelector(sel);
        drawn.push(el ? getComputedStyle(el).backgroundColor : null);
      }
      const probe = document.createElement('div');
      probe.style.background = 'Canvas';
      document.body.append(probe);
      const canvas = getComputedStyle(probe).backgroundColor;
      probe.remove();
      return {
        canvas,
        indicator: drawn[0],
        indicatorWidth: document.querySelector('.MuiTabs-indicator')?.getBoundingClientRect().width ?? 0,
        onTrack: drawn[1],
        thumb: drawn[2],
      };
    });
    assert.ok(marks.indicatorWidth > 0, 'the bar has a width');
    for (const [name, colour] of Object.entries({
      indicator: marks.indicator,
      onTrack: marks.onTrack,
      thumb: marks.thumb,
    })) {
      assert.ok(colour, `${name} is there`);
      assert.notEqual(colour, marks.canvas, `${name} differs from the page background`);
      assert.notEqual(colour, 'rgba(0, 0, 0, 0)', `${name} is not transparent`);
    }
    await h.screenshot('secondary', 'forced-colours-settings');
  });

  it('keeps its one light look when the desktop prefers dark', async () => {
    // Forced colours off, dark preference on.
    const page = h.page('secondary');
    await emulate('secondary', 'none', 'dark');
    const look = await page.evaluate(() => {
      // The page's system colours follow its colour scheme: a dark one would draw Canvas dark.
      const probe = document.createElement('div');
      probe.style.background = 'Canvas';
      document.body.append(probe);
      const canvas = getComputedStyle(probe).backgroundColor;
      probe.remove();
      return {
        dark: matchMedia('(prefers-color-scheme: dark)').matches,
        scheme: getComputedStyle(document.documentElement).colorScheme,
        background: canvas,
      };
    });
    assert.deepEqual(look, { dark: true, scheme: 'light', background: 'rgb(255, 255, 255)' });
  });
});
