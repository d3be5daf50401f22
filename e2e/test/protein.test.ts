// The protein page in the real host: structures from the archive stand-ins,
// styled in the real viewer (WebGL under Xvfb), exported to files, and the
// slide picture handed to the add-in simulator.

import assert from 'node:assert/strict';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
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
  h = await Harness.start();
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

    const shade = await page().waitForSelector('input[aria-label="shade"]');
    await shade?.focus();
    await page().keyboard.press('End');
    const thickness = await page().waitForSelector('input[aria-label="thickness"]');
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
    assert.equal(await page().$('input[aria-label="shade"]'), null, 'the shade slider is gone');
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
    await click('Download Screenshot');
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
    await click('Download Screenshot');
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
  });

  it('opens a MOL file from this computer', async () => {
    await click('打开本地文件');
    await answerFileDialog('打开本地文件', '/usr/share/pymol/test/dat/small01.mol');
    await waitForState('ready');
    const shown = await groups();
    assert.ok(shown.length > 0 && shown.some((g) => g.visible), JSON.stringify(shown));
    assert.deepEqual(errors, [], 'no uncaught page errors');
  });
});
