// The structure viewer beside a real LibreOffice Impress: its slide picture
// (saved by the page, then "0h" + path) lands on the current slide. Its own
// file: the 3840 x 2160 picture is drawn on the software renderer.

import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { Harness } from '../src/harness.js';
import { openImpressTool, screenshotScreen, waitForSlide } from '../src/impress.js';
import { watchChannel } from '../src/pageDialogs.js';
import { answerFileDialog } from '../src/saveDialog.js';
import { waitFor } from '../src/wait.js';

let h: Harness;
let out = '';
const page = () => h.page('main');

async function click(text: string): Promise<void> {
  const button = await page().waitForSelector(`::-p-aria([name="${text}"][role="button"])`);
  await button?.click();
}

describe('the structure viewer with LibreOffice Impress', () => {
  before(async () => {
    h = await Harness.start({ addin: 'impress', startTimeoutMs: 120_000 });
    out = mkdtempSync(join(tmpdir(), 'lumora-e2e-impress-structure-'));
  });

  after(async () => {
    await h?.close();
    if (out) rmSync(out, { recursive: true, force: true });
  });

  it("puts the viewer's slide picture on the current slide, fitted within it", async () => {
    await h.impress.clear();
    await openImpressTool(h, 'a2', 'ProteinVisualization');
    await watchChannel(page());
    const field = await page().waitForSelector('#protein-id');
    await field?.type('1hpv');
    await click('浏览PDB');
    await waitFor(
      'the structure to be drawn',
      async () =>
        (await page()
          .evaluate(() => document.querySelector('[data-viewer-area]')?.getAttribute('data-state'))
          .catch(() => null)) === 'ready',
      { timeoutMs: 120_000, intervalMs: 500 },
    );
    const path = join(out, 'slide.png');
    await click('导出无背景超清2D图');
    await answerFileDialog('保存PNG图片', path, 400_000);
    const shapes = await waitForSlide(
      h,
      'the picture on the slide',
      (s) => s.some((x) => x.type === 'GraphicObjectShape'),
      400_000,
    );
    const slide = await h.impress.slide();
    const picture = shapes.find((x) => x.type === 'GraphicObjectShape')!;
    // 3840 x 2160 is larger than the slide: fitted, keeping its ratio, centred.
    assert.ok(picture.width <= slide.width && picture.height <= slide.height);
    assert.ok(Math.abs(picture.width / picture.height - 3840 / 2160) < 0.01);
    assert.ok(Math.abs(picture.x + picture.width / 2 - slide.width / 2) <= 2);
    await screenshotScreen(join(h.outputDir, 'impress-structure-picture.png'));
  });
});
