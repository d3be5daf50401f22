// The protein page in the real host: structures from the archive stand-ins,
// styled in the real viewer (WebGL under Xvfb), exported to files, and the
// slide picture handed to the add-in simulator.

import assert from 'node:assert/strict';
import { copyFileSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { createServer, request as httpRequest, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { Harness } from '../src/harness.js';
import { chooseOption } from '../src/menus.js';
import { busEvents, dialogsAsked, watchChannel } from '../src/pageDialogs.js';
import { answerFileDialog, cancelFileDialog } from '../src/saveDialog.js';
import { readableTexts } from '../src/screenText.js';
import { decodePng, pngSize } from '../src/png.js';
import { waitFor } from '../src/wait.js';

let h: Harness;
let out = '';
// The figures go apart from the other exports, whose folder is listed.
let figures = '';
const errors: string[] = [];

/**
 * The pdb archive at an address of its own (its setting LUMORA_PDB_ARCHIVE),
 * not under the structure base: a loopback server that passes each request
 * on to the pdb stand-in and notes its path.
 */
let pdbArchive: Server | null = null;
let pdbTarget = '';
const pdbPaths: string[] = [];

async function startPdbArchive(): Promise<string> {
  pdbArchive = createServer((req, res) => {
    pdbPaths.push(req.url ?? '');
    const forward = httpRequest(pdbTarget + (req.url ?? ''), { method: req.method }, (reply) => {
      res.writeHead(reply.statusCode ?? 502, reply.headers);
      reply.pipe(res);
    });
    forward.on('error', () => {
      res.writeHead(502);
      res.end();
    });
    forward.end();
  });
  await new Promise<void>((resolve) => pdbArchive!.listen(0, '127.0.0.1', resolve));
  return `http://127.0.0.1:${(pdbArchive.address() as AddressInfo).port}`;
}

const page = () => h.page('main');

/**
 * A look into the page that may find it busy: drawing a structure on the test
 * machine's software renderer can hold the page longer than a DevTools call
 * waits. Polls treat that as "not yet".
 */
async function busyOr<T>(look: Promise<T>, busy: T): Promise<T> {
  try {
    return await look;
  } catch (err) {
    if (/timed out/i.test(String(err))) return busy;
    throw err;
  }
}

/** What the viewer shows, as the page's viewer reports it. */
interface Group {
  label: string;
  part: string | null;
  visible: boolean;
  representations: { type: string; color: string }[];
}

async function groups(): Promise<Group[]> {
  return busyOr(
    page().evaluate(() => {
      const area = document.querySelector('[data-protein-viewer]') as (Element & { proteinViewer?: unknown }) | null;
      const viewer = area?.proteinViewer as { describe(): Group[] } | null | undefined;
      return viewer ? viewer.describe() : [];
    }),
    [],
  );
}

/** part (or label) -> [visible, "type colour", ...], as the viewer's own state has it. */
async function parts(): Promise<Record<string, (string | boolean)[]>> {
  return Object.fromEntries(
    (await groups()).map((g) => [
      g.part ?? g.label,
      [g.visible, ...g.representations.map((r) => `${r.type} ${r.color}`)],
    ]),
  );
}

async function outline(): Promise<{ on: boolean; scale: number; color: number } | null> {
  return busyOr(
    page().evaluate(() => {
      const area = document.querySelector('[data-protein-viewer]') as (Element & { proteinViewer?: unknown }) | null;
      const viewer = area?.proteinViewer as { outline(): { on: boolean; scale: number; color: number } } | undefined;
      return viewer ? viewer.outline() : null;
    }),
    null,
  );
}

async function structureCount(): Promise<number> {
  return page().evaluate(() => {
    const area = document.querySelector('[data-protein-viewer]') as (Element & { proteinViewer?: unknown }) | null;
    const viewer = area?.proteinViewer as
      { plugin: { managers: { structure: { hierarchy: { current: { structures: unknown[] } } } } } } | undefined;
    return viewer ? viewer.plugin.managers.structure.hierarchy.current.structures.length : -1;
  });
}

async function viewerState(): Promise<string | null> {
  return busyOr(
    page().evaluate(() => document.querySelector('[data-viewer-area]')?.getAttribute('data-state') ?? null),
    'busy',
  );
}

async function structureInfo(): Promise<{ state: string; text: string } | null> {
  return busyOr(
    page().evaluate(() => {
      const line = document.querySelector('[data-structure-info]');
      return line ? { state: line.getAttribute('data-structure-info') ?? '', text: line.textContent ?? '' } : null;
    }),
    null,
  );
}

/** Pictures are quicker without ambient occlusion on the software renderer. */
async function occlusionOff(): Promise<void> {
  await page().evaluate(() => {
    const area = document.querySelector('[data-protein-viewer]') as (Element & { proteinViewer?: unknown }) | null;
    const viewer = area?.proteinViewer as { plugin: { canvas3d?: { setProps(p: unknown): void } } } | undefined;
    viewer?.plugin.canvas3d?.setProps({ postprocessing: { occlusion: { name: 'off', params: {} } } });
  });
}

/** WebGL contexts the page has made since `countContexts` was installed that are not lost. */
async function liveContexts(): Promise<number> {
  return page().evaluate(() => {
    const made = (window as unknown as { __glContexts?: WebGLRenderingContext[] }).__glContexts ?? [];
    return made.filter((c) => !c.isContextLost()).length;
  });
}

async function countContexts(): Promise<void> {
  await page().evaluate(() => {
    const w = window as unknown as { __glContexts?: unknown[] };
    if (w.__glContexts) return;
    w.__glContexts = [];
    const original = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (this: HTMLCanvasElement, ...args: unknown[]) {
      const context = (original as (...a: unknown[]) => unknown).apply(this, args);
      if (context && /webgl/.test(String(args[0])) && !w.__glContexts!.includes(context)) w.__glContexts!.push(context);
      return context;
    } as typeof original;
  });
}

/** Sends the main window to `route` and waits until the page shows (or, for another page, until the protein page is gone). */
async function goTo(route: string, pageName: string): Promise<void> {
  await waitFor(
    `the main window to open ${pageName}`,
    async () => {
      await h.sendToPages('1' + route);
      return (await busyOr(page().$(`[data-page="${pageName}"]`), null)) !== null;
    },
    { timeoutMs: 30_000, intervalMs: 1000 },
  );
}

async function waitForState(state: string, timeoutMs = 60_000): Promise<void> {
  await waitFor(`the viewer to be ${state}`, async () => (await viewerState()) === state, {
    timeoutMs,
    intervalMs: 200,
    describe: async () => `it is ${await viewerState()}; page errors: ${errors.join(' | ')}`,
  });
}

async function notices(kind: 'success' | 'error'): Promise<string[]> {
  return busyOr(
    page().evaluate(
      (k) => Array.from(document.querySelectorAll(`[data-notice="${k}"]`)).map((n) => n.textContent ?? ''),
      kind,
    ),
    [],
  );
}

async function waitForNotice(kind: 'success' | 'error', text: string, timeoutMs = 60_000): Promise<void> {
  await waitFor(`the ${kind} notice "${text}"`, async () => (await notices(kind)).includes(text), {
    timeoutMs,
    intervalMs: 200,
    describe: async () => `notices: ${JSON.stringify([...(await notices('success')), ...(await notices('error'))])}`,
  });
}

/** Opens a selector (by its label) and picks an item (by its text). */
async function pick(selector: string, item: string): Promise<void> {
  await chooseOption(page(), `::-p-aria([name="${selector}"][role="combobox"])`, item);
}

async function click(text: string): Promise<void> {
  const button = await page().waitForSelector(`::-p-aria([name="${text}"][role="button"])`);
  await button?.click();
}

/** Loads an archive entry by typing its ID and pressing the browse button. */
async function browse(id: string): Promise<void> {
  const field = await page().waitForSelector('#protein-id');
  await field?.click({ count: 3 });
  await page().keyboard.press('Backspace');
  await field?.type(id);
  await click('浏览PDB');
}

/** Keeps an exported figure beside the screenshots, to look at. */
function keep(path: string): void {
  copyFileSync(path, join(h.outputDir, `protein-figure-${basename(path)}`));
}

/** Opens a selector from the keyboard alone and chooses an item by its text (or the text and "：" + a name after it). */
async function pickByKeyboard(selector: string, item: string): Promise<void> {
  const box = await page().waitForSelector(`::-p-aria([name="${selector}"][role="combobox"])`);
  await box?.focus();
  await page().keyboard.press('Enter');
  await page().waitForSelector('[role="listbox"]');
  // The list opens on the chosen item: from the top, down to the one asked for.
  await page().keyboard.press('Home');
  for (let step = 0; step < 40; step++) {
    const focused = await page().evaluate(() => document.activeElement?.textContent ?? '');
    if (focused === item || focused.startsWith(item + '：')) break;
    await page().keyboard.press('ArrowDown');
  }
  await page().keyboard.press('Enter');
  await page().waitForSelector('[role="listbox"]', { hidden: true });
}

/** The colour the emphasis is painted in, read from its representation in the viewer's state. */
async function emphasisColour(): Promise<number | null> {
  return page().evaluate(() => {
    interface Component {
      cell: { obj?: { label: string } };
      representations: { cell: { transform: { params?: { colorTheme?: { params?: { value?: number } } } } } }[];
    }
    const area = document.querySelector('[data-protein-viewer]') as (Element & { proteinViewer?: unknown }) | null;
    const viewer = area?.proteinViewer as
      { plugin: { managers: { structure: { hierarchy: { currentComponentGroups: Component[][] } } } } } | undefined;
    const groups = viewer?.plugin.managers.structure.hierarchy.currentComponentGroups ?? [];
    const emphasis = groups.find((g) => g[0]?.cell.obj?.label.startsWith('Emphasis: '))?.[0];
    return emphasis?.representations[0]?.cell.transform.params?.colorTheme?.params?.value ?? null;
  });
}

/** Where the viewer's camera is and looks, rounded to a tenth. */
async function cameraView(): Promise<number[]> {
  return page().evaluate(() => {
    const area = document.querySelector('[data-protein-viewer]') as (Element & { proteinViewer?: unknown }) | null;
    const viewer = area?.proteinViewer as
      | { plugin: { canvas3d?: { camera: { state: { position: ArrayLike<number>; target: ArrayLike<number> } } } } }
      | undefined;
    const state = viewer?.plugin.canvas3d?.camera.state;
    if (!state) return [];
    return [...Array.from(state.position), ...Array.from(state.target)].map((x) => Math.round(x * 10) / 10);
  });
}

/** The labels drawn on picked parts, as the viewer's state has them. */
async function labels(): Promise<{ text: string; visible: boolean }[]> {
  return busyOr(
    page().evaluate(() => {
      const area = document.querySelector('[data-protein-viewer]') as (Element & { proteinViewer?: unknown }) | null;
      const viewer = area?.proteinViewer as { labels(): { text: string; visible: boolean }[] } | undefined;
      return viewer ? viewer.labels() : [];
    }),
    [],
  );
}

/**
 * The slide picture is framed on what is drawn: the empty margin on each
 * side is at least the margin (a twentieth of the shorter side), it is met
 * on the tighter axis, and the drawing is centred. Pixels count as drawn
 * when they have alpha, or differ from an opaque `background`.
 */
function assertFramed(
  png: { width: number; height: number; data: Uint8Array },
  background: number | null = null,
): void {
  const { width, height, data } = png;
  let left = width;
  let right = -1;
  let top = height;
  let bottom = -1;
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const i = (y * width + x) * 4;
      const drawn =
        background === null
          ? data[i + 3]! > 0
          : Math.abs(data[i]! - ((background >> 16) & 0xff)) +
              Math.abs(data[i + 1]! - ((background >> 8) & 0xff)) +
              Math.abs(data[i + 2]! - (background & 0xff)) >
            12;
      if (!drawn) continue;
      left = Math.min(left, x);
      right = Math.max(right, x + 1);
      top = Math.min(top, y);
      bottom = Math.max(bottom, y + 1);
    }
  }
  assert.ok(right > 0, 'something is drawn');
  const margin = Math.round(0.05 * Math.min(width, height));
  const slack = Math.max(8, Math.round(0.015 * Math.min(width, height)));
  const gaps = { left, right: width - right, top, bottom: height - bottom };
  const what = `gaps ${JSON.stringify(gaps)} in ${width} x ${height}, margin ${margin}`;
  const smallest = Math.min(gaps.left, gaps.right, gaps.top, gaps.bottom);
  assert.ok(Math.abs(smallest - margin) <= slack, `the drawing reaches the margin: ${what}`);
  assert.ok(Math.abs(gaps.left - gaps.right) <= 2 * slack, `centred across: ${what}`);
  assert.ok(Math.abs(gaps.top - gaps.bottom) <= 2 * slack, `centred down: ${what}`);
}

/** Pixels of the emphasis colour (pink, shaded), which nothing else of 1HPV is drawn in. */
function pinkPixels(png: { data: Uint8Array }): number {
  let n = 0;
  const d = png.data;
  for (let i = 0; i < d.length; i += 4) {
    const [r, g, b, a] = [d[i]!, d[i + 1]!, d[i + 2]!, d[i + 3]!];
    if (a > 128 && r > 90 && r > 2.5 * g && b > 1.8 * g && r > 1.4 * b) n++;
  }
  return n;
}

before(async () => {
  process.env.LUMORA_PDB_ARCHIVE = await startPdbArchive();
  h = await Harness.start();
  delete process.env.LUMORA_PDB_ARCHIVE;
  pdbTarget = `${h.servicesUrl}/archives/pdb`;
  out = mkdtempSync(join(tmpdir(), 'lumora-protein-'));
  figures = mkdtempSync(join(tmpdir(), 'lumora-figures-'));
  page().on('pageerror', (e) => errors.push(String(e)));
  page().on('console', (m) => {
    if (m.type() === 'error') console.log(`[main console] ${m.text()}`);
  });
  // The add-in sends the main window to the protein page and shows it (a hidden
  // window draws no frames).
  // The route goes to the page connections open at that moment: ask again
  // until the main window's has connected and followed it.
  await waitFor(
    'the main window to open the protein page',
    async () => {
      await h.sendToPages('1a2');
      return (
        (await page()
          .$('[data-page="ProteinVisualization"]')
          .catch(() => null)) !== null
      );
    },
    { timeoutMs: 30_000, intervalMs: 1000 },
  );
  await h.sendToHost('00');
  await h.waitForVisibility('main', 'visible');
  await watchChannel(page());
  await watchChannel(h.page('secondary'));
});

after(async () => {
  await h?.close();
  pdbArchive?.close();
  if (out) rmSync(out, { recursive: true, force: true });
  if (figures) rmSync(figures, { recursive: true, force: true });
});

describe('protein page', () => {
  it('loads 1HPV from the archive stand-in with its water hidden', async () => {
    assert.equal(await viewerState(), 'empty');
    await browse('1hpv');
    await waitForState('ready');
    const shown = await groups();
    const water = shown.filter((g) => g.label === 'Water');
    assert.equal(water.length, 1, `one water group among ${JSON.stringify(shown)}`);
    assert.equal(water[0]?.visible, false, 'water is hidden');
    const others = shown.filter((g) => g.label !== 'Water');
    assert.ok(others.length >= 2, 'polymer and ligand are there');
    assert.ok(
      others.every((g) => g.visible),
      'everything else is visible',
    );
    assert.equal(await structureCount(), 1, 'one structure, not a second empty one');
    await h.screenshot('main', 'protein-1hpv');
  });

  it('colours by "Temperature" with the uncertainty theme and announces it to every window', async () => {
    await pick('颜色方案', 'Temperature (温度)');
    const announced = JSON.stringify({ color: 'uncertainty', colorParams: {} });
    for (const label of ['main', 'secondary'] as const) {
      await waitFor(`updateColor at the ${label} window`, async () =>
        (await busyOr(busEvents(h.page(label)), [])).some(
          (e) => e.name === 'updateColor' && JSON.parse(e.payload) === announced,
        ),
      );
    }
    const first = (await groups())[0];
    assert.ok(first && first.representations.length > 0);
    assert.ok(
      first.representations.every((r) => r.color === 'uncertainty'),
      JSON.stringify(first),
    );
  });

  it('switches to spacefill keeping the chosen colour, the ligand over it and the water hidden', async () => {
    await pick('模型类型', 'Spacefill (填充模型)');
    await waitFor(
      'the polymer as spacefill',
      async () => (await groups()).find((g) => g.part === 'polymer')?.representations[0]?.type === 'spacefill',
      { timeoutMs: 60_000, describe: async () => JSON.stringify(await groups()) },
    );
    assert.deepEqual(await parts(), {
      polymer: [true, 'spacefill uncertainty'],
      ligand: [true, 'ball-and-stick uncertainty'],
      water: [false, 'ball-and-stick uncertainty'],
    });
    await h.screenshot('main', 'protein-spacefill');
  });

  it('turns the outline on, darkens and thickens it, keeps it through a representation change, and turns it off', async () => {
    assert.equal((await outline())?.on, false);
    await pick('边框色', '红色');
    await waitFor('a red outline', async () => (await outline())?.on === true);
    assert.deepEqual(await outline(), { on: true, scale: 1, color: 0xf44336 });

    const shade = await page().waitForSelector('input[aria-label="边框深浅"]');
    await shade?.focus();
    await page().keyboard.press('End');
    const thickness = await page().waitForSelector('input[aria-label="边框粗细"]');
    await thickness?.focus();
    await page().keyboard.press('End');
    await waitFor('a dark, thick outline', async () => (await outline())?.scale === 5);
    assert.deepEqual(await outline(), { on: true, scale: 5, color: 0xb71c1c });

    await pick('模型类型', 'Cartoon (卡通模型)');
    await waitFor('cartoon', async () => (await groups())[0]?.representations[0]?.type === 'cartoon', {
      timeoutMs: 60_000,
      describe: async () => JSON.stringify(await groups()),
    });
    assert.deepEqual(await outline(), { on: true, scale: 5, color: 0xb71c1c }, 'the outline survives');
    await h.screenshot('main', 'protein-outline');

    await pick('边框色', '无边框');
    await waitFor('no outline', async () => (await outline())?.on === false);
    assert.equal(await page().$('input[aria-label="边框深浅"]'), null, 'the shade slider is gone');
  });

  it('saves a screenshot with the grey background at the viewer size, telling the add-in nothing', async () => {
    // Pictures are drawn with sixteen samples per pixel; on the test machine's
    // software renderer ambient occlusion on top of that makes the 3840 x 2160
    // picture take minutes. Its size, background and hand-over are what count here.
    await occlusionOff();
    const path = join(out, 'shot.png');
    const since = await h.mark();
    // The user picks the file in the host's real dialog: only a path chosen
    // there may be written by the page.
    await click('下载截图');
    await answerFileDialog('保存PNG图片', path, 120_000);
    await waitForNotice('success', `png文件成功保存在：${path}`);
    const png = decodePng(readFileSync(path));
    assert.deepEqual(pngSize(readFileSync(path)), { width: 500, height: 500 });
    assert.deepEqual(Array.from(png.data.subarray(0, 4)), [0xd8, 0xd8, 0xd8, 255], 'grey, opaque corner');
    assert.deepEqual(
      (await h.received(since)).filter((m) => m.kind === 'page' && m.text !== '21'),
      [],
    );
  });

  it('asks where to save, shows the progress of the slide picture while it is drawn, and Cancel leaves no file and tells the add-in nothing', async () => {
    // Occlusion is off since the screenshot case: the first sample is quick,
    // and the cancel comes right after it.
    const since = await h.mark();
    const asked = (await dialogsAsked(page())).length;
    const before = readdirSync(out).sort();
    await click('导出无背景超清2D图');
    // The save place first: the picture is drawn once it is known.
    await answerFileDialog('保存PNG图片', join(out, 'cancelled.png'), 120_000);
    const progress = async () =>
      busyOr(
        page().evaluate(
          () => document.querySelector('[data-export-progress]')?.getAttribute('data-export-progress') ?? null,
        ),
        'busy',
      );
    // The figure, the bar's value and its label read at one moment: the
    // picture goes on meanwhile.
    type Shown = { figure: string | null; value: string | null; label: string | null } | null | 'busy';
    const shown = () =>
      busyOr<Shown>(
        page().evaluate(() => {
          const box = document.querySelector('[data-export-progress]');
          const bar = box?.querySelector('[role="progressbar"]');
          if (!box) return null;
          return {
            figure: box.getAttribute('data-export-progress'),
            value: bar?.getAttribute('aria-valuenow') ?? null,
            label: document.getElementById(bar?.getAttribute('aria-labelledby') ?? '')?.textContent ?? null,
          };
        }),
        'busy',
      );
    let seen: Shown = null;
    await waitFor(
      'the picture to show progress past 0%',
      async () => {
        seen = await shown();
        return seen !== null && seen !== 'busy' && Number(seen.figure) > 0;
      },
      { timeoutMs: 120_000, intervalMs: 100, describe: async () => `progress: ${JSON.stringify(seen)}` },
    );
    const last = seen as Shown;
    assert.ok(last !== null && last !== 'busy');
    assert.equal(last.value, last.figure);
    assert.equal(last.label, `正在生成图片：${last.figure}%`);
    await click('取消');
    await waitFor('the page to be back', async () => (await progress()) === null, {
      timeoutMs: 10_000,
      intervalMs: 100,
    });
    const enabled = await page().$eval('[data-action="export-picture"]', (b) => !(b as HTMLButtonElement).disabled);
    assert.ok(enabled, 'the export button works again');
    // Long enough for a picture that went on to be written.
    await new Promise((r) => setTimeout(r, 3000));
    assert.equal((await dialogsAsked(page())).length, asked + 1, 'one save dialog, before the picture');
    assert.deepEqual(readdirSync(out).sort(), before);
    assert.deepEqual(
      (await h.received(since)).filter((m) => m.kind === 'page' && m.text !== '21'),
      [],
    );
    assert.deepEqual([...(await notices('success')), ...(await notices('error'))], []);
  });

  it('exports the slide picture at 3840 x 2160 with a transparent background and hands it to the add-in', async () => {
    const path = join(out, 'slide.png');
    const since = await h.mark();
    await click('导出无背景超清2D图');
    // The dialog first, then the picture: minutes on a software renderer.
    await answerFileDialog('保存PNG图片', path, 120_000);
    const got = await h.waitForReceived((m) => m.text === '0h' + path, {
      since,
      // About three minutes at 3840 x 2160 on a software renderer.
      timeoutMs: 400_000,
      what: 'the simulator to receive "0h" + path',
    });
    assert.equal(got.kind, 'page');
    await waitForNotice('success', `png文件成功保存在：${path}，且已经导入当前ppt`, 120_000);
    const asked = (await dialogsAsked(page())).at(-1);
    assert.deepEqual(asked, {
      name: 'dialog.save',
      args: {
        title: '保存PNG图片',
        defaultPath: 'lumora-protein-screenshot-1HPV',
        filters: [{ name: 'PNG文件', extensions: ['png'] }],
      },
    });
    const png = decodePng(readFileSync(path));
    assert.deepEqual({ width: png.width, height: png.height }, { width: 3840, height: 2160 });
    let clear = 0;
    let solid = 0;
    for (let i = 3; i < png.data.length; i += 4) {
      if (png.data[i] === 0) clear++;
      else if (png.data[i] === 255) solid++;
    }
    assert.ok(png.data[3] === 0, 'the corner is transparent');
    assert.ok(clear > 0 && solid > 0, `transparent background (${clear}) around the drawn structure (${solid})`);
    assertFramed(png);
  });

  it('exports the model as binary glTF', async () => {
    const path = join(out, 'model.glb');
    await click('导出3D模型');
    await answerFileDialog('保存模型', path, 120_000);
    await waitForNotice('success', `模型文件成功保存在：${path}`, 120_000);
    const glb = readFileSync(path);
    assert.equal(glb.toString('latin1', 0, 4), 'glTF');
    assert.equal(glb.readUInt32LE(4), 2, 'glTF version 2');
    assert.equal(glb.readUInt32LE(8), glb.length, 'the header states the file length');
    assert.deepEqual((await dialogsAsked(page())).at(-1), {
      name: 'dialog.save',
      args: {
        title: '保存模型',
        defaultPath: 'lumora-protein-1HPV',
        filters: [{ name: 'GLB文件', extensions: ['glb'] }],
      },
    });
  });

  it('writes and sends nothing when the save dialog is cancelled', async () => {
    const since = await h.mark();
    const asked = (await dialogsAsked(page())).length;
    await click('下载截图');
    await cancelFileDialog('保存PNG图片', 120_000);
    await waitFor('the dialog to be answered', async () => (await dialogsAsked(page())).length === asked + 1, {
      timeoutMs: 120_000,
      intervalMs: 1000,
    });
    assert.deepEqual(readdirSync(out).sort(), ['model.glb', 'shot.png', 'slide.png']);
    assert.deepEqual(
      (await h.received(since)).filter((m) => m.kind === 'page' && m.text !== '21'),
      [],
    );
    assert.deepEqual(await notices('error'), []);
  });

  it("keeps 1HPV's ligand over the molecular surface and the cartoon, without water", async () => {
    for (const [item, type] of [
      ['Molecular Surface (分子表面模型)', 'molecular-surface'],
      ['Cartoon (卡通模型)', 'cartoon'],
    ] as const) {
      await pick('模型类型', item);
      await waitFor(
        `the polymer as ${type}`,
        async () => (await parts()).polymer?.[1]?.toString().startsWith(type) === true,
        { timeoutMs: 120_000, intervalMs: 500, describe: async () => JSON.stringify(await parts()) },
      );
      const shown = await parts();
      assert.equal(shown.ligand?.[0], true, `the ligand shows over the ${type}: ${JSON.stringify(shown)}`);
      assert.match(String(shown.ligand?.[1]), /^ball-and-stick /);
      assert.equal(shown.water?.[0], false, `no water: ${JSON.stringify(shown)}`);
      await h.screenshot('main', `protein-1hpv-${type}`);
    }
  });

  it("draws the slide picture at each shape's size, framed with its margin, transparent or on a chosen background", async () => {
    await occlusionOff();
    await pick('颜色方案', 'Uniform (均一)');
    for (const [shape, size, width, height, keyboard] of [
      ['16:9（幻灯片宽度）', '1倍（960 × 540）', 960, 540, false],
      ['4:3', '1倍（720 × 540）', 720, 540, true],
      ['正方形', '1倍（540 × 540）', 540, 540, false],
    ] as const) {
      if (keyboard) {
        await pickByKeyboard('图片形状', shape);
        await pickByKeyboard('图片尺寸', size);
      } else {
        await pick('图片形状', shape);
        await pick('图片尺寸', size);
      }
      const path = join(figures, `${width}x${height}.png`);
      const since = await h.mark();
      await click('导出无背景超清2D图');
      await answerFileDialog('保存PNG图片', path, 120_000);
      await h.waitForReceived((m) => m.text === '0h' + path, { since, timeoutMs: 180_000, what: `"0h" + ${path}` });
      keep(path);
      const png = decodePng(readFileSync(path));
      assert.deepEqual({ width: png.width, height: png.height }, { width, height });
      assert.equal(png.data[3], 0, 'a transparent corner');
      assertFramed(png);
    }
    // A chosen background, set from the keyboard: the box, then the colour.
    const transparent = await page().waitForSelector('::-p-aria([name="透明背景"][role="checkbox"])');
    await transparent?.focus();
    await page().keyboard.press('Space');
    const colour = await page().waitForSelector('input[type="color"]');
    // The colour well opens the system's picker; its value is what it hands back.
    await colour?.evaluate((input: HTMLInputElement) => {
      const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')?.set;
      set?.call(input, '#102030');
      input.dispatchEvent(new Event('input', { bubbles: true }));
    });
    const path = join(figures, 'on-colour.png');
    await click('导出无背景超清2D图');
    await answerFileDialog('保存PNG图片', path, 120_000);
    await waitForNotice('success', `png文件成功保存在：${path}，且已经导入当前ppt`, 180_000);
    keep(path);
    const png = decodePng(readFileSync(path));
    assert.deepEqual({ width: png.width, height: png.height }, { width: 540, height: 540 });
    assert.deepEqual(Array.from(png.data.subarray(0, 4)), [0x10, 0x20, 0x30, 255], 'the chosen colour, opaque');
    assertFramed(png, 0x102030);
    await transparent?.focus();
    await page().keyboard.press('Space');
  });

  it('draws a picked ligand in its own representation and colour, labelled, in the slide picture', async () => {
    await pick('图片形状', '16:9（幻灯片宽度）');
    await pick('图片尺寸', '1倍（960 × 540）');
    const view = await cameraView();
    // From the keyboard: the part, then its colour.
    await pickByKeyboard('要突出的部分', '配体 478');
    await pickByKeyboard('其颜色', '粉色');
    await waitFor(
      'the ligand emphasised',
      async () => JSON.stringify((await parts())['Emphasis: 478']) === JSON.stringify([true, 'spacefill uniform']),
      { timeoutMs: 60_000, intervalMs: 500, describe: async () => JSON.stringify(await parts()) },
    );
    assert.deepEqual(await labels(), [{ text: '478', visible: true }]);
    assert.equal(await emphasisColour(), 0xe91e63, 'pink, shade 500');
    assert.deepEqual(await cameraView(), view, 'the view stays where it was');
    assert.equal((await parts()).ligand, undefined, 'the picked ligand is not drawn a second time');
    const path = join(figures, 'emphasis.png');
    const since = await h.mark();
    await click('导出无背景超清2D图');
    await answerFileDialog('保存PNG图片', path, 120_000);
    await h.waitForReceived((m) => m.text === '0h' + path, { since, timeoutMs: 180_000, what: `"0h" + ${path}` });
    keep(path);
    const plain = decodePng(readFileSync(join(figures, '960x540.png')));
    const picked = decodePng(readFileSync(path));
    assert.deepEqual({ width: picked.width, height: picked.height }, { width: 960, height: 540 });
    const [before, after] = [pinkPixels(plain), pinkPixels(picked)];
    assert.ok(after > 300 && after > 10 * before, `pink ligand pixels: ${before} before, ${after} with the emphasis`);
    await h.screenshot('main', 'protein-emphasis');

    // The label can be hidden, and the pick cleared.
    const label = await page().waitForSelector('::-p-aria([name="显示标签"][role="checkbox"])');
    await label?.focus();
    await page().keyboard.press('Space');
    await waitFor('no label', async () => (await labels()).length === 0, { timeoutMs: 60_000 });
    await pickByKeyboard('要突出的部分', '无');
    await waitFor('the ligand back as balls and sticks', async () => (await parts()).ligand?.[0] === true, {
      timeoutMs: 60_000,
      describe: async () => JSON.stringify(await parts()),
    });
  });

  it('reports an entry the archive does not have', async () => {
    await browse('9zzz');
    await waitForNotice(
      'error',
      '加载蛋白质失败，请检查PDB ID是否正确，或者检查网络连接是否正常。如有问题请联系LUMORA支持团队。',
    );
    await waitForState('failed');
    // The line under the viewer names what failed.
    assert.deepEqual(await structureInfo(), { state: 'failed', text: '未能从 pdb 加载 9zzz' });
  });

  it('opens a MOL file from this computer', async () => {
    await click('打开本地文件');
    await answerFileDialog('打开本地文件', '/usr/share/pymol/test/dat/small01.mol');
    await waitForState('ready');
    const shown = await groups();
    assert.ok(shown.length > 0 && shown.some((g) => g.visible), JSON.stringify(shown));
    assert.deepEqual(errors, [], 'no uncaught page errors');
  });

  it('says under the viewer which entry it shows: 1TII from the pdb archive at its own address, with its counts', async () => {
    pdbPaths.length = 0;
    await browse('1tii');
    await waitForState('ready');
    assert.deepEqual(pdbPaths, ['/view/1tii.cif'], 'the pdb archive setting, not the structure base');
    const info = await structureInfo();
    assert.equal(info?.state, 'loaded');
    assert.match(info?.text ?? '', /^条目 1TII（来源：pdb）/);
    const counts = /(\d+) 条链，(\d+) 个残基，(\d+) 个原子$/.exec(info?.text ?? '');
    assert.ok(counts, info?.text);
    const [chains, residues, atoms] = counts.slice(1).map(Number) as [number, number, number];
    assert.ok(chains >= 1 && residues > 216 && atoms > residues, info?.text);
    await h.screenshot('main', 'protein-1tii-info');
  });

  it('applies a colour chosen while the representation is being rebuilt to the rebuilt one', async () => {
    await browse('1hpv');
    await waitForState('ready');
    // At once, while the default preset still runs: a colour, then a representation.
    await pick('颜色方案', 'Chain ID (链ID)');
    await pick('模型类型', 'Balls and Sticks (球棍模型)');
    await waitFor(
      'ball-and-stick coloured by chain',
      async () => {
        const g = await groups();
        return g[0]?.representations.length === 1 && g[0].representations[0]?.type === 'ball-and-stick';
      },
      { timeoutMs: 120_000, intervalMs: 500, describe: async () => JSON.stringify(await groups()) },
    );
    assert.deepEqual((await groups())[0]?.representations, [{ type: 'ball-and-stick', color: 'chain-id' }]);
  });

  it('leaves one WebGL context and no unhandled rejection after leaving and coming back five times', async () => {
    await countContexts();
    for (let round = 1; round <= 5; round++) {
      await goTo('a2', 'ProteinVisualization');
      await browse('1hpv');
      await waitForState('ready');
      // A camera move still running when the page goes.
      await click('重置视图');
      await goTo('4', 'Account');
    }
    await goTo('a2', 'ProteinVisualization');
    await browse('1hpv');
    await waitForState('ready');
    assert.equal(await liveContexts(), 1);
    assert.deepEqual(errors, [], 'no uncaught page errors or unhandled rejections');
  });

  it('shows no Chinese in English, with a structure loaded and every control open', async () => {
    await h.writeStore('language', 'en');
    try {
      // A window reads its language as it loads.
      await page().reload();
      await waitFor('the page in English', async () =>
        busyOr(
          page().evaluate(
            () =>
              document.documentElement.lang === 'en' && !!document.querySelector('[data-page="ProteinVisualization"]'),
          ),
          false,
        ),
      );
      const field = await page().waitForSelector('#protein-id');
      await field?.type('1hpv');
      await click('Browse PDB');
      await waitForState('ready');
      await pick('Part to emphasise', 'Residue range');
      const transparent = await page().waitForSelector('::-p-aria([name="Transparent background"][role="checkbox"])');
      await transparent?.click();
      const seen = await readableTexts(page());
      // Each selector's items, as they show when it opens.
      const boxes = await page().$$('[role="combobox"]');
      for (const box of boxes) {
        await box.click();
        await page().waitForSelector('[role="listbox"]');
        seen.push(...(await readableTexts(page())));
        await page().keyboard.press('Escape');
        await page().waitForSelector('[role="listbox"]', { hidden: true });
      }
      await h.screenshot('main', 'protein-english');
      // The lists were open: items of the first and the last selectors are among the texts.
      assert.ok(seen.includes('swissmodel') && seen.includes('Square'), JSON.stringify(seen));
      assert.deepEqual(
        [...new Set(seen)].filter((t) => /[\u3000-\u303f\u3400-\u9fff\uff00-\uffef]/.test(t) && t !== '中文'),
        [],
      );
    } finally {
      await h.writeStore('language', 'zh');
      await page().reload();
    }
  });
});
