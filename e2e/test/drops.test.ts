// Files dropped from another program: a real drag from a second Qt program
// (the drag source built with the tests) under the same X display, driven
// with xdotool. The smart erase drop zone takes a dropped PNG as it takes a
// chosen one; a drop anywhere else leaves the window on its page.

import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { DragSource, windowRect } from '../src/dragSource.js';
import { Harness } from '../src/harness.js';
import { encodePng } from '../src/pngEncode.js';
import { openSmartErase } from '../src/smartErase.js';
import { waitFor } from '../src/wait.js';

let h: Harness;
let source: DragSource | null = null;
let dir = '';

const page = () => h.page('main');
const history = () => page().$eval('[data-page="SmartErase"]', (el) => el.getAttribute('data-history'));

/** The screen point at the middle of an element of the main window's page. */
async function screenPoint(selector: string): Promise<{ x: number; y: number }> {
  const measure = async () => {
    const win = await windowRect('LUMORA');
    const box = await (await page().$(selector))?.boundingBox();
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

describe('drops from another program', () => {
  before(async () => {
    dir = mkdtempSync(join(tmpdir(), 'lumora-drops-'));
    // A 300 x 200 picture, half red, half blue.
    const rgba = new Uint8Array(300 * 200 * 4);
    for (let i = 0; i < 300 * 200; i++) rgba.set(i % 300 < 150 ? [220, 40, 40, 255] : [40, 40, 220, 255], i * 4);
    writeFileSync(join(dir, 'photo.png'), encodePng(300, 200, rgba));
    h = await Harness.start();
    await openSmartErase(h);
    source = await DragSource.start(h.hostBinary, join(dir, 'photo.png'), 0, 0);
  });

  after(async () => {
    source?.stop();
    await h?.close();
    if (dir) rmSync(dir, { recursive: true, force: true });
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
