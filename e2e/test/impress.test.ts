// The companion beside a real LibreOffice Impress running our extension: the
// toolbar's commands open the tools, and what the pages ask for happens to
// real slides (materials, palettes, randomiser, smart selection, shape and
// slide pictures). Screenshots of the whole screen land in e2e/output/.

import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { Harness } from '../src/harness.js';
import { openImpressTool, screenshotScreen, waitForSlide, type SlideShape } from '../src/impress.js';
import { serviceMark, signInThroughStore, waitForServiceRequest } from '../src/material.js';
import { chooseOption } from '../src/menus.js';
import { waitFor } from '../src/wait.js';

let h: Harness;
const pageErrors: string[] = [];
const PALETTE = '/palette/release/lumora-serverless/subject_palette';
const HMM_PER_PIXEL = 2540 / 96;

const shot = (name: string) => screenshotScreen(join(h.outputDir, `impress-${name}.png`));

const openTool = (route: string, pageName: string) => openImpressTool(h, route, pageName);
const shapes = async (): Promise<SlideShape[]> => (await h.impress.slide()).shapes;
const waitForShapes = (what: string, check: (s: SlideShape[]) => boolean) => waitForSlide(h, what, check);

async function rects(fills: number[]): Promise<number[]> {
  await h.impress.clear();
  const out: number[] = [];
  for (const [i, fill] of fills.entries())
    out.push(await h.impress.addRect(1500 + (i % 4) * 5000, 2500 + Math.floor(i / 4) * 5000, 3000, 3000, fill));
  return out;
}

describe('the companion with LibreOffice Impress', () => {
  before(async () => {
    h = await Harness.start({ addin: 'impress', startTimeoutMs: 120_000 });
    h.page('main').on('pageerror', (e) => pageErrors.push(String(e)));
    await signInThroughStore(h);
  });

  after(async () => {
    await h?.close();
  });

  it('settings open in the secondary window without the quick and floating tools, and hide toolbar entries', async () => {
    const secondary = h.page('secondary');
    await waitFor(
      'the settings page after pressing vnd.lumora:setting',
      async () => {
        if (await secondary.$('[data-page="Setting"]')) return true;
        await h.impress.press('setting');
        await new Promise((r) => setTimeout(r, 700));
        return !!(await secondary.$('[data-page="Setting"]'));
      },
      { timeoutMs: 30_000 },
    );
    await h.waitForVisibility('secondary', 'visible');
    assert.equal(await h.readStore('app_type'), 'impress');
    await secondary.waitForSelector('#switch-color');
    assert.equal(await secondary.$('#switch-quick'), null, 'no quick tools column');
    assert.equal(await secondary.$('#tool-5'), null, 'no floating tools box');
    const shown = async () => (await h.impress.toolbar()).filter((e) => e.shown).map((e) => e.label);
    assert.ok((await shown()).includes('配色方案'));
    await screenshotScreen(join(h.outputDir, 'impress-settings.png'));
    await secondary.click('#switch-color');
    await waitFor('the colour tools to leave the toolbar', async () => !(await shown()).includes('配色方案'));
    assert.ok(!(await shown()).includes('配色生成'));
    assert.ok((await shown()).includes('随机化'));
    await secondary.click('#switch-color');
    await waitFor('the colour tools back on the toolbar', async () => (await shown()).includes('配色方案'));
  });

  it('inserts a material from the browser as a picture of the asked size on the current slide', async () => {
    await h.impress.clear();
    await openTool('online_material', 'OnlineMaterial');
    const page = h.page('main');
    await page.waitForSelector('[data-material-id]', { timeout: 20_000 });
    const id = await page.$eval('[data-material-id]', (e) => (e as HTMLElement).dataset.materialId);
    const card = `[data-material-id="${id}"]`;
    await page.hover(card);
    await page.click(`${card} [data-testid="insert-button"]`);
    const [graphic] = await waitForShapes('the material on the slide', (s) =>
      s.some((x) => x.type === 'GraphicObjectShape'),
    );
    const request = /07\S+\?width=(\d+)&height=(\d+)/.exec(await h.impress.log());
    assert.ok(request, 'the extension received the insertion request');
    const [width, height] = [Number(request[1]), Number(request[2])];
    const slide = await h.impress.slide();
    const g =
      graphic!.type === 'GraphicObjectShape' ? graphic! : slide.shapes.find((s) => s.type === 'GraphicObjectShape')!;
    const fitted = Math.min(1, slide.width / (width * HMM_PER_PIXEL), slide.height / (height * HMM_PER_PIXEL));
    assert.ok(Math.abs(g.width - width * HMM_PER_PIXEL * fitted) <= 2, `width ${g.width} for ${width} px`);
    assert.ok(Math.abs(g.height - height * HMM_PER_PIXEL * fitted) <= 2, `height ${g.height} for ${height} px`);
    await page.waitForSelector('[data-download-notice="inserted"]', { timeout: 15_000 });
    await shot('material-inserted');
  });

  it('applies a palette from the palettes page to the selected shapes', async () => {
    const ids = await rects([0xcccccc, 0xcccccc, 0xcccccc]);
    await h.impress.select(ids);
    await openTool('0', 'Palettes');
    const page = h.page('main');
    await page.waitForSelector('[data-page="Palettes"] [data-name]', { timeout: 20_000 });
    const reply = (await (await fetch(`${h.servicesUrl}${PALETTE}`, { method: 'POST', body: '{}' })).json()) as {
      result: { name: string; palette: string[] }[];
    };
    const first = page.$$('[data-name]:first-of-type button');
    const name = await page.$eval('[data-name]:first-of-type', (e) => e.getAttribute('data-name'));
    const chosen = reply.result.find((r) => r.name === name);
    assert.ok(chosen, `the service lists ${name}`);
    for (const b of await first) if ((await b.evaluate((x) => x.textContent)) === '应用') await b.click();
    const expected = chosen.palette.slice(0, 3).map((c) => parseInt(c.slice(1), 16));
    const after = await waitForShapes(
      'the palette on the shapes',
      (s) => s.map((x) => x.fill).join() === expected.join(),
    );
    assert.deepEqual(
      after.map((s) => s.fill),
      expected,
    );
    await shot('palette-applied');
  });

  it('randomises the fill colours and the angles of the selected shapes within the ranges sent', async () => {
    const ids = await rects([0x808080, 0x808080, 0x808080, 0x808080]);
    await h.impress.select(ids);
    await openTool('2', 'Randomizer');
    const page = h.page('main');
    await page.click('#randomizer-run');
    await waitForShapes('new fill colours', (s) => s.every((x) => x.fill !== 0x808080));

    await page.click('#randomizer-tab-angle');
    const [low, high] = await page.$$('[data-field="angle-range"] input');
    for (const [field, text] of [
      [high!, '80'],
      [low!, '20'],
    ] as const) {
      await field.click({ clickCount: 3 });
      await page.keyboard.press('Backspace');
      await field.type(text);
    }
    await page.click('#randomizer-run');
    const turned = await waitForShapes('new angles', (s) => s.every((x) => (x.angle ?? 0) !== 0));
    for (const s of turned) assert.ok(s.angle! >= 20 - 0.01 && s.angle! <= 80 + 0.01, `angle ${s.angle}`);
    await shot('randomized');
  });

  it('smart selection by fill colour selects exactly the shapes of that colour, and the page sees it done', async () => {
    const ids = await rects([0xff0000, 0x0000ff, 0xff0000, 0x0000ff, 0xff0000]);
    await openTool('3', 'SmartSelection');
    const page = h.page('main');
    // Selecting in the slide is reported to the page, which drops its overlay.
    await h.impress.select([ids[0]!]);
    await page.waitForSelector('[data-page="SmartSelection"][data-shapes-selected="true"]', { timeout: 15_000 });
    await page.click('input[name="solidFillColor"]');
    await page.click('#smart-selection-select');
    await page.waitForSelector('[data-selection-done="true"] #smart-selection-invert', { timeout: 15_000 });
    const selected = (await shapes()).filter((s) => s.selected);
    assert.deepEqual(
      selected.map((s) => s.fill),
      [0xff0000, 0xff0000, 0xff0000],
    );
    await shot('smart-selection');
    await page.click('#smart-selection-invert');
    await waitForShapes(
      'the inverted selection',
      (s) => s.filter((x) => x.selected).every((x) => x.fill === 0x0000ff) && s.filter((x) => x.selected).length === 2,
    );
  });

  it('"Use Selected Shape" on the palette generator receives a PNG of the selected shape', async () => {
    const ids = await rects([0x22aa44]);
    await h.impress.select(ids);
    await openTool('1', 'PaletteGenerator');
    const page = h.page('main');
    await page.click('[data-use-shape]');
    await page.waitForSelector('[data-picture] img', { timeout: 20_000 });
    const log = await h.impress.log();
    assert.match(log, /<- #\d+ page 01/);
    await shot('palette-generator-shape');
  });

  it('uploads the current slide: the personal space receives a .pptx that opens with one slide', async () => {
    await rects([0x3355ff, 0xffaa00]);
    await openTool('6', 'PersonalSpace');
    const page = h.page('main');
    await page.click('[data-testid="add-folder"]');
    await page.waitForSelector('[data-testid="folder-name-input"]', { visible: true });
    await page.type('[data-testid="folder-name-input"]', 'Slides');
    await page.click('[data-testid="folder-name-confirm"]');
    await page.waitForSelector('[data-testid="folder-name-input"]', { hidden: true });
    await page.click('[data-testid="to-upload"]');
    await page.waitForSelector('[data-page="UploadImg"]', { timeout: 15_000 });
    await page.click('[data-testid="fetch-slide"]');
    await page.waitForSelector('[data-testid="slide-picture"]', { timeout: 30_000 });
    await page.type('[data-testid="slide-name"]', 'Impress slide');
    await chooseOption(page, '[role="combobox"]', 'Slides');
    await shot('slide-upload');
    const since = await serviceMark(h);
    await page.click('[data-testid="upload-confirm"]');
    const upload = await waitForServiceRequest(h, 'material', (r) => /\/upload_file\/$/.test(r.path), {
      since,
      timeoutMs: 20_000,
    });
    const body = JSON.parse(upload.body) as { data_ppt: string; data_img: string };
    const scratch = mkdtempSync(join(tmpdir(), 'lumora-e2e-impress-'));
    try {
      const pptx = join(scratch, 'uploaded.pptx');
      writeFileSync(pptx, Buffer.from(body.data_ppt.split(',')[1]!, 'base64'));
      assert.equal(await h.impress.slidesIn(pptx), 1);
    } finally {
      rmSync(scratch, { recursive: true, force: true });
    }
    assert.match(body.data_img, /^data:image\/png;base64,iVBORw0KGgo/);
    assert.deepEqual(pageErrors, []);
  });
});
