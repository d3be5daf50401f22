// Files dropped from another program: a real drag from a second Qt program
// (the drag source built with the tests) under the same X display, driven
// with xdotool. Every drop zone takes a dropped file as it takes a chosen
// one; a drop anywhere else leaves the window on its page.

import assert from 'node:assert/strict';
import { copyFileSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, afterEach, before, describe, it } from 'node:test';
import type { Page } from 'puppeteer-core';
import { DragSource, windowRect } from '../src/dragSource.js';
import { Harness, type WindowLabel } from '../src/harness.js';
import { encodePng } from '../src/png.js';
import { openSmartErase } from '../src/smartErase.js';
import { waitFor } from '../src/wait.js';

let h: Harness;
let source: DragSource | null = null;
let dir = '';

const page = () => h.page('main');
const history = () => page().$eval('[data-page="SmartErase"]', (el) => el.getAttribute('data-history'));

/**
 * The screen point at the middle of an element of a window's page. Both
 * windows have the same title: only the window of `label` may be shown.
 */
async function screenPoint(selector: string, label: WindowLabel = 'main'): Promise<{ x: number; y: number }> {
  const measure = async () => {
    const win = await windowRect('LUMORA');
    const box = await (await h.page(label).$(selector))?.boundingBox();
    assert.ok(box, `${selector} is on screen`);
    return { x: Math.round(win.x + box.x + box.width / 2), y: Math.round(win.y + box.y + box.height / 2) };
  };
  // A page that has just opened resizes and centres its window: aim once it stands still.
  let last = await measure();
  for (let i = 0; i < 20; i++) {
    await new Promise((r) => setTimeout(r, 250));
    const now = await measure();
    if (now.x === last.x && now.y === last.y) return now;
    last = now;
  }
  return last;
}

/**
 * A look into a page that may be between two documents or held up drawing a
 * structure on the software renderer: either counts as "not yet".
 */
async function look<T>(label: WindowLabel, fn: (page: Page) => Promise<T>, otherwise: T): Promise<T> {
  try {
    return await fn(h.page(label));
  } catch (err) {
    if (/destroyed|detached|navigat|timed out/i.test(String(err))) return otherwise;
    throw err;
  }
}

/** Shows only the window of `label`: both are titled alike, and the drop aims by title. */
async function showOnly(label: WindowLabel): Promise<void> {
  const other: WindowLabel = label === 'main' ? 'secondary' : 'main';
  if ((await h.visibility(other)) === 'visible') {
    const hidden = await h.callHost(other, 'window.hide');
    assert.equal(hidden.ok, true, `window.hide: ${JSON.stringify(hidden.result)}`);
    await h.waitForVisibility(other, 'hidden');
  }
  await h.sendToHost(label === 'main' ? '00' : '01');
  await h.waitForVisibility(label, 'visible');
}

/** A drop zone of another page, and what its page shows once it holds the dropped file. */
interface DropCase {
  name: string;
  label: WindowLabel;
  /** The route message that opens the page. */
  route: string;
  zone: string;
  file: string;
  /** Waits for the page to show the file as it shows a chosen one, and checks it. */
  taken: () => Promise<void>;
}

const CASES: DropCase[] = [
  {
    name: 'the uploader takes a dropped PNG as its chosen image',
    label: 'main',
    route: '1uploader',
    zone: '[data-page="Uploader"] [data-testid="image-dropzone"]',
    file: 'photo.png',
    taken: async () => {
      const shown = () =>
        look(
          'main',
          (p) =>
            p.evaluate(() => {
              const img = document.querySelector<HTMLImageElement>('[data-testid="uploader-image"]');
              return {
                alt: img?.alt ?? null,
                width: img?.complete ? img.naturalWidth : 0,
                name: document.querySelector('[data-page="Uploader"] h2')?.textContent ?? null,
                rejected: document.querySelector('[data-testid="rejected"]')?.textContent ?? null,
              };
            }),
          null,
        );
      await waitFor('the uploader to show the dropped image', async () => (await shown())?.width === 300, {
        timeoutMs: 15_000,
        describe: async () => JSON.stringify(await shown()),
      });
      assert.deepEqual(await shown(), { alt: 'photo.png', width: 300, name: 'photo.png', rejected: null });
    },
  },
  {
    name: 'the structure viewer opens a dropped PDB file as a chosen one',
    label: 'main',
    route: '1a2',
    zone: '[data-page="ProteinVisualization"] [data-viewer-area]',
    file: 'pept.pdb',
    taken: async () => {
      const state = () =>
        look('main', (p) => p.$eval('[data-viewer-area]', (el) => el.getAttribute('data-state')), 'busy');
      const info = () =>
        look(
          'main',
          (p) =>
            p.$eval('[data-structure-info]', (el) => ({
              state: el.getAttribute('data-structure-info'),
              text: el.textContent ?? '',
            })),
          null,
        );
      // Drawing on the test machine's software renderer takes a while.
      await waitFor('the dropped structure to be drawn', async () => (await state()) === 'ready', {
        timeoutMs: 120_000,
        intervalMs: 250,
        describe: async () => `viewer ${await state()}; ${JSON.stringify(await info())}`,
      });
      const line = await info();
      assert.equal(line?.state, 'loaded', JSON.stringify(line));
      const counts = /^文件 pept\.pdb · (?:.+ · )?(\d+) 条链，(\d+) 个残基，(\d+) 个原子$/.exec(line?.text ?? '');
      assert.ok(counts, line?.text);
      assert.ok(
        counts.slice(1).every((n) => Number(n) > 0),
        line?.text,
      );
    },
  },
  {
    name: "the feedback page's first attachment slot takes a dropped PNG as a chosen one",
    label: 'secondary',
    route: '4feedback',
    zone: '#slot-0-dropzone',
    file: 'photo.png',
    taken: async () => {
      const slots = () =>
        look(
          'secondary',
          (p) =>
            p.evaluate(() =>
              [0, 1, 2, 3].map((i) => {
                const held = document.querySelector(`#slot-${i}-image`);
                const img = held?.querySelector('img');
                if (!held) return document.querySelector(`#slot-${i}-dropzone`) ? 'empty' : 'missing';
                return `${held.getAttribute('data-file-name')} ${img?.complete ? img.naturalWidth : 0}`;
              }),
            ),
          [] as string[],
        );
      await waitFor('the first slot to hold the dropped picture', async () => (await slots())[0] === 'photo.png 300', {
        timeoutMs: 15_000,
        describe: async () => JSON.stringify(await slots()),
      });
      assert.deepEqual(await slots(), ['photo.png 300', 'empty', 'empty', 'empty']);
    },
  },
];

before(() => {
  dir = mkdtempSync(join(tmpdir(), 'lumora-drops-'));
  // A 300 x 200 picture, half red, half blue.
  const rgba = new Uint8Array(300 * 200 * 4);
  for (let i = 0; i < 300 * 200; i++) rgba.set(i % 300 < 150 ? [220, 40, 40, 255] : [40, 40, 220, 255], i * 4);
  writeFileSync(join(dir, 'photo.png'), encodePng(300, 200, rgba));
  // A small peptide from the structure test data the machine has.
  copyFileSync('/usr/share/pymol/test/dat/pept.pdb', join(dir, 'pept.pdb'));
});

after(() => {
  if (dir) rmSync(dir, { recursive: true, force: true });
});

describe('drops from another program', () => {
  before(async () => {
    h = await Harness.start();
    await openSmartErase(h);
    source = await DragSource.start(h.hostBinary, join(dir, 'photo.png'), 0, 0);
  });

  after(async () => {
    source?.stop();
    source = null;
    await h?.close();
  });

  it('a drop beside the drop zone leaves the window on its page and loads nothing', async () => {
    const url = page().url();
    const win = await windowRect('LUMORA');
    const zone = await (await page().$('#erase-drop'))!.boundingBox();
    assert.ok(zone);
    // Left of the zone, level with it: page background, no drop handler of its own.
    const x = Math.round(win.x + Math.max(5, zone.x / 2));
    const y = Math.round(win.y + zone.y + zone.height / 2);
    await source!.dropAt(x, y);
    for (let i = 0; i < 5; i++) await page().evaluate(() => new Promise((r) => setTimeout(r, 100)));
    assert.equal(page().url(), url);
    assert.equal(await history(), '0');
    assert.ok(await page().$('#erase-drop'), 'the drop zone is still shown');
  });

  it('the smart erase drop zone takes a PNG dropped from another program', async () => {
    const at = await screenPoint('#erase-drop');
    const action = await source!.dropAt(at.x, at.y);
    assert.notEqual(action, 'ignore', 'the drop was taken');
    await waitFor('the dropped picture to load', async () => (await history()) === '1', {
      timeoutMs: 15_000,
      describe: async () => `history ${await history()}`,
    });
    // 300 x 200 is drawn 560 wide, in its own proportions.
    const canvas = await page().$eval('[data-canvas]', (el) => el.getAttribute('data-canvas'));
    assert.equal(canvas, '560x374');
    await h.screenshot('main', 'drop-smart-erase');
  });

  it('the palette generator drop zone takes the same PNG', async () => {
    // A host inspected over DevTools between drops may end inside the web
    // engine (see below): a fresh one here.
    await h.restartHost();
    await waitFor('the pages to connect to the add-in', async () =>
      (await h.connections()).some((c) => c.kind === 'page'),
    );
    await h.sendToHost('00');
    await h.waitForVisibility('main', 'visible');
    await waitFor(
      'the main window to switch to the palette generator',
      async () => {
        await h.sendToPages('11');
        await new Promise((r) => setTimeout(r, 300));
        return (await page().$('[data-page="PaletteGenerator"] [data-dropzone]')) !== null;
      },
      { timeoutMs: 20_000 },
    );
    const at = await screenPoint('[data-page="PaletteGenerator"] [data-dropzone]');
    const action = await source!.dropAt(at.x, at.y);
    assert.notEqual(action, 'ignore', 'the drop was taken');
    await page().waitForSelector('[data-picture] img', { timeout: 15_000 });
    await h.screenshot('main', 'drop-palette-generator');
  });
});

// Each of these pages gets a host of its own. A host whose pages are being
// inspected over the DevTools protocol (puppeteer's queries and waits) between
// drops can end inside the web engine's library within a few drops (a
// segmentation fault on the UI thread, a freed list node; the host's own code
// shows no fault under AddressSanitizer). Without that traffic the same host
// takes drop after drop across route changes (the last describe below). The
// program never opens the DevTools endpoint: only the tests do, so one host
// per page keeps that end out of these cases.
describe('drops from another program onto the other pages', () => {
  afterEach(async () => {
    source?.stop();
    source = null;
    await h?.close();
  });

  for (const c of CASES) {
    it(c.name, async () => {
      h = await Harness.start();
      await showOnly(c.label);
      await waitFor(
        `the ${c.label} window to open ${c.route.slice(1)}`,
        async () => {
          if (await look(c.label, (p) => p.$(c.zone), null)) return true;
          await h.sendToPages(c.route);
          await new Promise((r) => setTimeout(r, 1000));
          return false;
        },
        { timeoutMs: 30_000 },
      );
      source = await DragSource.start(h.hostBinary, join(dir, c.file), 0, 0);
      const at = await screenPoint(c.zone, c.label);
      const action = await source.dropAt(at.x, at.y);
      assert.notEqual(action, 'ignore', 'the drop was taken');
      await c.taken();
      await h.screenshot(c.label, `drop-${c.route.slice(1)}`);
    });
  }
});

// What a person does: drop a picture, go to another tool by the add-in, drop
// there, and back, in one running program. The DevTools connection is closed
// from the first drop to the last, as in the program a person runs (see
// above: even a connection that asks nothing receives the pages' events);
// each drop must be taken and the host must live through every round.
describe('drops across route changes in one host', () => {
  after(async () => {
    source?.stop();
    source = null;
    await h?.close();
  });

  it('takes a drop on each page after every route change', async () => {
    h = await Harness.start();
    await showOnly('main');
    const stops: { route: string; zone: string; at?: { x: number; y: number } }[] = [
      { route: '11', zone: '[data-page="PaletteGenerator"] [data-dropzone]' },
      { route: '1uploader', zone: '[data-page="Uploader"] [data-testid="image-dropzone"]' },
    ];
    for (const stop of stops) {
      await waitFor(`the main window to open ${stop.route.slice(1)}`, async () => {
        await h.sendToPages(stop.route);
        await new Promise((r) => setTimeout(r, 500));
        return (await page().$(stop.zone)) !== null;
      });
      stop.at = await screenPoint(stop.zone);
    }
    source = await DragSource.start(h.hostBinary, join(dir, 'photo.png'), 0, 0);
    await h.detach();
    const actions: string[] = [];
    for (let round = 0; round < 3; round++) {
      for (const stop of stops) {
        await h.sendToPages(stop.route);
        // Long enough for the page to open and its window to settle.
        await new Promise((r) => setTimeout(r, 2000));
        actions.push(`${stop.route} ${await source.dropAt(stop.at!.x, stop.at!.y)}`);
        assert.ok(h.hostRunning, `the host lives after ${actions.join(', ')}`);
      }
    }
    const taken = stops.map((s) => `${s.route} copy`);
    assert.deepEqual(actions, [...taken, ...taken, ...taken]);
    await h.reattach();
    // The page of the last drop shows the picture.
    await waitFor('the uploader to show the last dropped image', async () =>
      page().evaluate(() => {
        const img = document.querySelector<HTMLImageElement>('[data-testid="uploader-image"]');
        return !!img?.complete && img.naturalWidth === 300;
      }),
    );
  });
});
