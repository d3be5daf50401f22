// The palette pages in the real host: applying a palette from the browser and
// generating one from the add-in's selected shape, with the add-in simulator
// as the presentation and the development services as the palette service.

import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import type { ElementHandle } from 'puppeteer-core';
import { Harness } from '../src/harness.js';
import { bandedPng } from '../src/palettes.js';
import { pngSize } from '../src/png.js';
import { clipboardText } from '../src/clipboard.js';
import { waitFor } from '../src/wait.js';

let h: Harness;
let scratch = '';
const pageErrors: string[] = [];

const PALETTE = '/palette/release/lumora-serverless/subject_palette';
const EXTRACT = '/palette/release/lumora-serverless/extract_colors';

interface Received {
  seq: number;
  path: string;
  headers: Record<string, string>;
  body: string;
}

async function servicesReceived(path: string): Promise<Received[]> {
  const res = await fetch(`${h.servicesAdminUrl}/requests?service=palette&path=${encodeURIComponent(path)}`);
  return (await res.json()) as Received[];
}

async function slideTheme(): Promise<string[] | null> {
  const res = await fetch(`${h.adminUrl}/slide`);
  return ((await res.json()) as { theme: string[] | null }).theme;
}

/** Page messages the simulator received since `since`, as texts. */
async function pageTexts(since: number): Promise<string[]> {
  return (await h.received(since)).filter((m) => m.kind === 'page').map((m) => m.text);
}

/** Switches the main window to `route` as the add-in does, shows it and waits for `selector`. */
async function open(route: string, selector: string): Promise<void> {
  const page = h.page('main');
  // The route switcher connects shortly after the page loads; repeat the
  // route message until the window has switched.
  await waitFor(
    `the main window to switch to /${route}`,
    async () => {
      await h.sendToPages('1' + route);
      await new Promise((r) => setTimeout(r, 300));
      return (await page.evaluate(() => location.pathname)) === `/${route}`;
    },
    { timeoutMs: 20_000, describe: async () => `it is on ${await page.evaluate(() => location.pathname)}` },
  );
  await h.sendToHost('00');
  await h.waitForVisibility('main', 'visible');
  await page.waitForSelector(selector, { timeout: 15_000 });
}

/** The button inside `scope` whose text is `text`. */
async function buttonIn(scope: string, text: string): Promise<ElementHandle<Element>> {
  const handles = await h.page('main').$$(`${scope} button`);
  for (const handle of handles) {
    if ((await handle.evaluate((b) => b.textContent)) === text) return handle;
  }
  throw new Error(`no button "${text}" in ${scope}`);
}

/** The colours the swatches of `scope` draw, one list per swatch. */
async function swatches(scope: string): Promise<string[][]> {
  return h
    .page('main')
    .$$eval(`${scope} [data-palette]`, (palettes) =>
      palettes.map((p) => Array.from(p.querySelectorAll('[data-color]'), (d) => d.getAttribute('data-color') ?? '')),
    );
}

/** The picture the extraction request carried, decoded from the recorded body. */
function sentPicture(body: string): Buffer {
  const image = /"image":"([A-Za-z0-9+/=]+)/.exec(body)?.[1];
  assert.ok(image, 'the extraction request carries an image');
  return Buffer.from(image, 'base64');
}

describe('palette pages', () => {
  before(async () => {
    h = await Harness.start();
    h.page('main').on('pageerror', (err) => pageErrors.push(String(err)));
    scratch = mkdtempSync(join(tmpdir(), 'lumora-e2e-palettes-'));
  });

  after(async () => {
    await h?.close();
    if (scratch) rmSync(scratch, { recursive: true, force: true });
  });

  it('applies a palette: "00" and its first six colours reach the add-in, which themes its slide', async () => {
    await open('0', '[data-page="Palettes"] [data-name]');
    const [first] = await servicesReceived(PALETTE);
    assert.equal(first?.body, '{}', 'no filter: the empty JSON object');
    // The page sends no language (the window's is "zh"); Qt's HTTP stack adds
    // its own default, from the system locale, to every request without one.
    assert.notEqual(first?.headers['accept-language'], 'zh');
    assert.equal(first?.headers.authorization, undefined);

    // Narrow to the orange family and apply the first palette of it.
    await h.page('main').click('[data-filter-index="3"]');
    await waitFor('the orange palettes', async () =>
      (await servicesReceived(PALETTE)).some((r) => r.body === '{"color":"3"}'),
    );
    await h.page('main').waitForSelector('[data-page="Palettes"][data-filter="3"] [data-name]');
    const reply = (await (
      await fetch(`${h.servicesUrl}${PALETTE}`, { method: 'POST', body: '{"color":"3"}' })
    ).json()) as { result: { name: string; palette: string[] }[] };
    const chosen = reply.result[0];
    assert.ok(chosen, 'the service has orange palettes');
    await waitFor('the grid to show the orange palettes', async () => {
      const names = await h
        .page('main')
        .$$eval('[data-name]', (cells) => cells.map((c) => c.getAttribute('data-name')));
      return names[0] === chosen.name;
    });

    const since = await h.mark();
    await (await buttonIn('[data-name]:first-of-type', '应用')).click();
    const expected = '00' + chosen.palette.slice(0, 6).join(',');
    await h.waitForReceived((m) => m.kind === 'page' && m.text === expected, { since, what: expected });
    assert.deepEqual(
      (await pageTexts(since)).filter((t) => t.startsWith('00')),
      [expected],
    );
    assert.match(expected, /^00#[0-9A-F]{6}(,#[0-9A-F]{6}){3,5}$/);
    assert.deepEqual(await slideTheme(), chosen.palette.slice(0, 6));

    // The swatch shows at most five drops; hovering one tells its contrast.
    const [drops] = await swatches('[data-name]:first-of-type');
    assert.deepEqual(drops, chosen.palette.slice(0, 5));
    // Each drop overlaps its left neighbour: the last one is wholly in view.
    const last = '[data-name]:first-of-type [data-color]:last-of-type';
    const lastColour = await h.page('main').$eval(last, (d) => d.getAttribute('data-color') ?? '');
    await h.page('main').hover(last);
    await waitFor('the tooltip of the hovered drop', async () =>
      (await h.page('main').$$eval('[role="tooltip"]', (tips) => tips.map((t) => t.textContent ?? ''))).some((t) =>
        t.startsWith(lastColour),
      ),
    );
    const tipText = await h.page('main').$eval('[role="tooltip"]', (t) => t.textContent ?? '');
    assert.match(tipText, /与白色的对比度 \d+\.\d\d:1与黑色的对比度 \d+\.\d\d:1$/);
    await h.screenshot('main', 'palettes-applied');

    // A click on the drop copies its code.
    await h.page('main').click(last);
    await h.page('main').waitForSelector('#myMessageWrapper [data-notice="success"]', { timeout: 5000 });
    await waitFor('the code on the clipboard', async () => (await clipboardText()) === lastColour);
    assert.deepEqual(pageErrors, []);
  });

  it('generates palettes from the selected shape and inserts a candidate', async () => {
    // The simulator draws its selected shape in the slide's first three theme colours.
    const theme = (await slideTheme()) ?? [];
    assert.ok(theme.length >= 3, 'the slide has a theme from the previous flow');
    await open('1', '[data-page="PaletteGenerator"] [data-use-shape]');
    await h.screenshot('main', 'palette-generator-empty');

    let since = await h.mark();
    await h.page('main').click('[data-use-shape]');
    await h.waitForReceived((m) => m.kind === 'page' && m.text === '01', { since, what: 'GET_SHAPE "01"' });
    await h.page('main').waitForSelector('[data-picture] img[alt="tmp.png"]', { timeout: 15_000 });

    const extractions = (await servicesReceived(EXTRACT)).length;
    await (await buttonIn('[data-page="PaletteGenerator"]', '生成')).click();
    await h.page('main').waitForSelector('[data-plan="3"]', { timeout: 20_000 });
    const [request] = (await servicesReceived(EXTRACT)).slice(extractions);
    assert.ok(request, 'the picture went to the palette service');
    assert.equal(request.headers['accept-language'], 'zh');
    assert.deepEqual(pngSize(sentPicture(request.body)), { width: 240, height: 180 }, 'a small picture keeps its size');

    // Three colours drawn: every candidate holds the same three, the theme's first three.
    const plans = await swatches('[data-candidates]');
    assert.equal(plans.length, 4);
    for (const plan of plans) assert.deepEqual(plan, plans[0]);
    assert.deepEqual(
      [...(plans[0] ?? [])].map((c) => c.toUpperCase()).sort(),
      theme
        .slice(0, 3)
        .map((c) => c.toUpperCase())
        .sort(),
    );
    await h.screenshot('main', 'palette-generator-candidates');

    since = await h.mark();
    await (await buttonIn('[data-plan="2"]', '插入')).click();
    const expected = '00' + (plans[2] ?? []).join(',');
    await h.waitForReceived((m) => m.kind === 'page' && m.text === expected, { since, what: expected });
    assert.deepEqual(await slideTheme(), plans[2]);
    assert.deepEqual(pageErrors, []);
  });

  it('shrinks a 4000 x 3000 picture to 300 x 225 before sending it', async () => {
    await h.page('main').click('[data-picture] button');
    await h.page('main').waitForSelector('[data-dropzone] input[type="file"]');
    const file = join(scratch, 'wide.png');
    writeFileSync(file, bandedPng(4000, 3000, ['#0052D9', '#E34D59', '#00A870']));
    const input = (await h.page('main').$('[data-dropzone] input[type="file"]')) as ElementHandle<HTMLInputElement>;
    await input.uploadFile(file);
    await h.page('main').waitForSelector('[data-picture] img[alt="wide.png"]', { timeout: 10_000 });
    assert.deepEqual(await swatches('[data-candidates]'), [], 'a new picture shows no candidates');

    const extractions = (await servicesReceived(EXTRACT)).length;
    await (await buttonIn('[data-page="PaletteGenerator"]', '生成')).click();
    await h.page('main').waitForSelector('[data-plan="3"]', { timeout: 30_000 });
    const [request] = (await servicesReceived(EXTRACT)).slice(extractions);
    assert.ok(request);
    assert.deepEqual(pngSize(sentPicture(request.body)), { width: 300, height: 225 });
    assert.deepEqual(pageErrors, []);
  });

  it('marks palettes colour-vision safe or names the kind that loses a pair, and filters on it', async () => {
    await open('0', '[data-page="Palettes"] [data-name="红绿对照"] [data-vision]');
    const page = h.page('main');
    const badge = async (name: string) =>
      page.$eval(`[data-name="${name}"] [data-vision]`, (b) => ({
        vision: b.getAttribute('data-vision'),
        text: b.textContent,
        label: b.getAttribute('aria-label'),
      }));
    assert.deepEqual(await badge('红绿对照'), {
      vision: 'unsafe',
      text: '难辨：绿色盲',
      label: '色觉不安全。 绿色盲读者难以分辨 #D62728 和 #2CA02C。',
    });
    assert.deepEqual(await badge('色觉友好'), {
      vision: 'safe',
      text: '色觉安全',
      label: '色觉安全：红色盲、绿色盲和蓝色盲读者都能分辨每一对颜色。',
    });

    // Hovering the warning shows the palette as each kind sees it.
    await page.hover('[data-name="红绿对照"] [data-vision]');
    await page.waitForSelector('[role="tooltip"] [data-seen="deuteranopia"]', { timeout: 5000 });
    // A tooltip opened under the pointer before the hover may still be fading out.
    await page.waitForFunction(() => document.querySelectorAll('[role="tooltip"] [data-seen="typical"]').length === 1, {
      timeout: 5000,
    });
    const rows = await page.$$eval('[role="tooltip"] [data-seen]', (seen) =>
      seen.map((r) => [r.getAttribute('data-seen'), r.querySelectorAll('[data-colour]').length]),
    );
    assert.deepEqual(rows, [
      ['typical', 4],
      ['protanopia', 4],
      ['deuteranopia', 4],
      ['tritanopia', 4],
    ]);
    await h.screenshot('main', 'palettes-colour-vision');
    await page.mouse.move(0, 0);

    const cells = () =>
      page.$$eval('[data-page="Palettes"] [data-name]', (c) => c.map((e) => e.getAttribute('data-name')));
    const before = await cells();
    assert.equal(before.length, 9);
    assert.ok(before.includes('红绿对照'));
    const asked = (await servicesReceived(PALETTE)).length;

    await page.click('[data-filter-vision]');
    await waitFor('the grid to keep only safe palettes', async () => !(await cells()).includes('红绿对照'));
    const after = await cells();
    assert.equal(after[0], '色觉友好');
    const visions = await page.$$eval('[data-page="Palettes"] [data-name] [data-vision]', (b) =>
      b.map((e) => e.getAttribute('data-vision')),
    );
    assert.deepEqual(new Set(visions), new Set(['safe']));
    assert.notDeepEqual(after, before);
    assert.equal((await servicesReceived(PALETTE)).length, asked, 'the filter asks the service nothing');
    await h.screenshot('main', 'palettes-colour-vision-filter');

    await page.click('[data-filter-vision]');
    await waitFor('the whole list again', async () => (await cells()).includes('红绿对照'));
    assert.deepEqual(pageErrors, []);
  });
});
