// Every route of both windows checked by axe-core in the real host, in Chinese
// and in English: the page as it opens (empty or loaded), and the states a
// person meets next where they are cheap to reach (a details panel, a form).
// Serious and critical violations fail; every route prints its result.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { describeFindings, goTo, seriousViolations, type Finding } from '../src/a11y.js';
import { Harness, type WindowLabel } from '../src/harness.js';
import { signInThroughStore } from '../src/material.js';

let h: Harness;

interface Route {
  label: WindowLabel;
  path: string;
  page: string;
  /** Opens a further state on the page; its name goes into the output. */
  then?: { name: string; open: (h: Harness) => Promise<void> };
}

const ROUTES: Route[] = [
  {
    label: 'main',
    path: '/online_material',
    page: 'OnlineMaterial',
    then: {
      name: 'details open',
      open: async (h) => {
        const page = h.page('main');
        await page.waitForSelector('[data-material-id] [data-testid="card-details"]', { timeout: 15_000 });
        await page.focus('[data-material-id] [data-testid="card-details"]');
        await page.keyboard.press('Enter');
        await page.waitForSelector('[data-testid="material-popover"]', { visible: true, timeout: 10_000 });
        // Contrast is measured on the settled panel, not halfway through its fade-in.
        await page.waitForFunction(
          () => {
            for (let el = document.querySelector('[data-testid="material-popover"]'); el; el = el.parentElement) {
              if (getComputedStyle(el).opacity !== '1') return false;
            }
            return true;
          },
          { timeout: 10_000 },
        );
      },
    },
  },
  { label: 'main', path: '/5', page: 'Profile' },
  { label: 'main', path: '/6', page: 'PersonalSpace' },
  { label: 'main', path: '/7', page: 'UploadImg' },
  { label: 'main', path: '/0', page: 'Palettes' },
  { label: 'main', path: '/1', page: 'PaletteGenerator' },
  { label: 'main', path: '/2', page: 'Randomizer' },
  { label: 'main', path: '/3', page: 'SmartSelection' },
  { label: 'main', path: '/a1', page: 'SmartErase' },
  { label: 'main', path: '/a2', page: 'ProteinVisualization' },
  { label: 'main', path: '/uploader', page: 'Uploader' },
  { label: 'secondary', path: '/about', page: 'About' },
  { label: 'secondary', path: '/setting', page: 'Setting' },
  {
    label: 'secondary',
    path: '/feedback',
    page: 'Feedback',
    then: {
      name: 'errors shown',
      open: async (h) => {
        // An empty submission: the form says what is missing.
        const page = h.page('secondary');
        await page.click('[data-page="Feedback"] button[type="submit"]').catch(() => undefined);
        await new Promise((r) => setTimeout(r, 500));
      },
    },
  },
  { label: 'secondary', path: '/help', page: 'Help' },
];

async function setLanguage(lng: 'zh' | 'en'): Promise<void> {
  const sent = await h.callHost('main', 'event.emit', { event: 'changeLanguage', payload: JSON.stringify({ lng }) });
  assert.equal(sent.ok, true, 'the language event is sent');
  // Both windows redraw at once; give them a moment to settle.
  await new Promise((r) => setTimeout(r, 500));
}

/** Opens `route` in its window and waits for the page to draw and settle. */
async function open(route: Route): Promise<void> {
  const page = h.page(route.label);
  // A panel left open closes with Escape; with none open Escape would hide the window.
  if (await page.$('.MuiModal-root:not(.MuiModal-hidden), [role="dialog"]').catch(() => null))
    await page.keyboard.press('Escape').catch(() => undefined);
  await goTo(page, route.path);
  await page.waitForSelector(`[data-page="${route.page}"]`, { timeout: 15_000 });
  await new Promise((r) => setTimeout(r, 1500));
}

const results: string[] = [];

/** Runs axe-core, prints the route's line, and returns the findings (each fails the route). */
async function check(lng: string, route: Route, state: string): Promise<Finding[]> {
  const findings = await seriousViolations(h.page(route.label));
  let line = `[axe] ${lng} ${route.label} ${route.path} (${route.page}, ${state}): ${findings.length} serious/critical`;
  if (findings.length) line += `\n${describeFindings(findings)}`;
  results.push(line);
  console.log(line);
  return findings;
}

describe('accessibility of every route, in both languages (axe-core)', () => {
  before(async () => {
    h = await Harness.start();
    await h.sendToHost('00');
    await h.sendToHost('01');
    await h.waitForVisibility('main', 'visible');
    await h.waitForVisibility('secondary', 'visible');
  });

  after(async () => {
    console.log(`axe-core results:\n${results.join('\n')}`);
    await h?.close();
  });

  for (const lng of ['zh', 'en'] as const) {
    it(`${lng}: the sign-in page has no serious or critical violation`, async () => {
      await setLanguage(lng);
      const route: Route = { label: 'main', path: '/4', page: 'Account' };
      await open(route);
      const findings = await check(lng, route, 'signed out');
      assert.deepEqual(findings, [], describeFindings(findings));
    });
  }

  it('signs in through the store for the pages behind the sign-in', async () => {
    await signInThroughStore(h);
  });

  for (const lng of ['zh', 'en'] as const) {
    for (const route of ROUTES) {
      it(`${lng}: ${route.path} (${route.page}) has no serious or critical violation`, async () => {
        await setLanguage(lng);
        await open(route);
        const findings = await check(lng, route, 'as opened');
        if (route.then) {
          await route.then.open(h);
          findings.push(...(await check(lng, route, route.then.name)));
        }
        assert.deepEqual(findings, [], describeFindings(findings));
      });
    }
  }
});
