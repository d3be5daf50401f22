// The protein page in the real host: structures from the archive stand-ins,
// styled in the real viewer (WebGL under Xvfb), exported to files, and the
// slide picture handed to the add-in simulator.

import assert from 'node:assert/strict';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { createServer, request as httpRequest, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { Harness } from '../src/harness.js';
import { chooseOption } from '../src/menus.js';
import { busEvents, dialogsAsked, watchChannel } from '../src/pageDialogs.js';
import { answerFileDialog, cancelFileDialog } from '../src/saveDialog.js';
import { decodePng, pngSize } from '../src/png.js';
import { waitFor } from '../src/wait.js';

let h: Harness;
let out = '';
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

before(async () => {
  process.env.LUMORA_PDB_ARCHIVE = await startPdbArchive();
  h = await Harness.start();
  delete process.env.LUMORA_PDB_ARCHIVE;
  pdbTarget = `${h.servicesUrl}/archives/pdb`;
  out = mkdtempSync(join(tmpdir(), 'lumora-protein-'));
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
    await pick('Protein Color', 'Temperature (温度)');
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

  it('switches to spacefill keeping the chosen colour', async () => {
    await pick('Representation', 'Spacefill (填充模型)');
    await waitFor(
      'one spacefill representation',
      async () => {
        const g = await groups();
        return g.length === 1 && g[0]?.representations.length === 1 && g[0].representations[0]?.type === 'spacefill';
      },
      { timeoutMs: 60_000, describe: async () => JSON.stringify(await groups()) },
    );
    assert.deepEqual((await groups())[0]?.representations, [{ type: 'spacefill', color: 'uncertainty' }]);
    await h.screenshot('main', 'protein-spacefill');
  });

  it('turns the outline on, darkens and thickens it, keeps it through a representation change, and turns it off', async () => {
    assert.equal((await outline())?.on, false);
    await pick('Border Color', '红色');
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

    await pick('Representation', 'Cartoon (卡通模型)');
    await waitFor('cartoon', async () => (await groups())[0]?.representations[0]?.type === 'cartoon', {
      timeoutMs: 60_000,
      describe: async () => JSON.stringify(await groups()),
    });
    assert.deepEqual(await outline(), { on: true, scale: 5, color: 0xb71c1c }, 'the outline survives');
    await h.screenshot('main', 'protein-outline');

    await pick('Border Color', '无边框');
    await waitFor('no outline', async () => (await outline())?.on === false);
    assert.equal(await page().$('input[aria-label="边框深浅"]'), null, 'the shade slider is gone');
  });

  it('saves a screenshot with the grey background at the viewer size, telling the add-in nothing', async () => {
    // Pictures are drawn with sixteen samples per pixel; on the test machine's
    // software renderer ambient occlusion on top of that makes the 3840 x 2160
    // picture take minutes. Its size, background and hand-over are what count here.
    await page().evaluate(() => {
      const area = document.querySelector('[data-protein-viewer]') as (Element & { proteinViewer?: unknown }) | null;
      const viewer = area?.proteinViewer as { plugin: { canvas3d?: { setProps(p: unknown): void } } } | undefined;
      viewer?.plugin.canvas3d?.setProps({ postprocessing: { occlusion: { name: 'off', params: {} } } });
    });
    const path = join(out, 'shot.png');
    const since = await h.mark();
    // The user picks the file in the host's real dialog: only a path chosen
    // there may be written by the page.
    await click('下载截图');
    await answerFileDialog('Save PNG Image', path, 120_000);
    await waitForNotice('success', `png文件成功保存在：${path}`);
    const png = decodePng(readFileSync(path));
    assert.deepEqual(pngSize(readFileSync(path)), { width: 500, height: 500 });
    assert.deepEqual(Array.from(png.data.subarray(0, 4)), [0xd8, 0xd8, 0xd8, 255], 'grey, opaque corner');
    assert.deepEqual(
      (await h.received(since)).filter((m) => m.kind === 'page' && m.text !== '21'),
      [],
    );
  });

  it('shows the progress of the slide picture while it is drawn, and Cancel leaves no file and tells the add-in nothing', async () => {
    // Occlusion is off since the screenshot case: the first sample is quick,
    // and the cancel comes right after it.
    const since = await h.mark();
    const asked = (await dialogsAsked(page())).length;
    const before = readdirSync(out).sort();
    await click('导出无背景超清2D图');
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
    // Long enough for a picture that went on to reach its save dialog.
    await new Promise((r) => setTimeout(r, 3000));
    assert.equal((await dialogsAsked(page())).length, asked, 'no save dialog');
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
    // The picture is drawn before the dialog opens: minutes on a software renderer.
    await answerFileDialog('Save PNG Image', path, 400_000);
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
        title: 'Save PNG Image',
        defaultPath: 'lumora-protein-screenshot-1HPV',
        filters: [{ name: 'PNG Files', extensions: ['png'] }],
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
  });

  it('exports the model as binary glTF', async () => {
    const path = join(out, 'model.glb');
    await click('导出3D模型');
    await answerFileDialog('Save Model', path, 120_000);
    await waitForNotice('success', `模型文件成功保存在：${path}`, 120_000);
    const glb = readFileSync(path);
    assert.equal(glb.toString('latin1', 0, 4), 'glTF');
    assert.equal(glb.readUInt32LE(4), 2, 'glTF version 2');
    assert.equal(glb.readUInt32LE(8), glb.length, 'the header states the file length');
    assert.deepEqual((await dialogsAsked(page())).at(-1), {
      name: 'dialog.save',
      args: {
        title: 'Save Model',
        defaultPath: 'lumora-protein-1HPV',
        filters: [{ name: 'GLB Files', extensions: ['glb'] }],
      },
    });
  });

  it('writes and sends nothing when the save dialog is cancelled', async () => {
    const since = await h.mark();
    const asked = (await dialogsAsked(page())).length;
    await click('下载截图');
    await cancelFileDialog('Save PNG Image', 120_000);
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
    await pick('Protein Color', 'Chain ID (链ID)');
    await pick('Representation', 'Balls and Sticks (球棍模型)');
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
});
