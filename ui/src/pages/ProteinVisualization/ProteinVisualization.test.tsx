import { act, cleanup, fireEvent, screen } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { PAGE_GREETING } from '../../addin/wire';
import { FakeHost, setHostBackend, type HttpRequest } from '../../host';
import i18n from '../../i18n';
import en from '../../i18n/en.json';
import zh from '../../i18n/zh.json';
import { FakeWebSocket } from '../../test/fakeWebSocket';
import { renderRoute } from '../../test/renderRoute';
import type { StructureFormat } from './sources';

// The viewer needs WebGL, which jsdom lacks: the page runs here against a
// stand-in with the viewer's interface that records what it is asked.
const viewers = vi.hoisted(() => {
  class FakeViewer {
    static made: FakeViewer[] = [];
    static failStart = false;
    readonly loads: { data: string; format: string; label: string }[] = [];
    disposed = false;
    resets = 0;
    static async create(): Promise<FakeViewer> {
      if (FakeViewer.failStart) throw new Error('no WebGL');
      const v = new FakeViewer();
      FakeViewer.made.push(v);
      return v;
    }
    async load(data: string, format: StructureFormat, label: string): Promise<void> {
      this.loads.push({ data, format, label });
      if (data.startsWith('garbage')) throw new Error('cannot parse');
    }
    async settleHomeView(): Promise<void> {}
    summary() {
      const last = this.loads.at(-1);
      const entryId = last?.data.startsWith('data_') ? last.data.slice(5) : '';
      return {
        entryId,
        title: entryId === '1TII' ? 'Heat-labile enterotoxin' : '',
        chains: 2,
        residues: 10,
        atoms: 80,
      };
    }
    firstFrame(): Promise<void> {
      return Promise.resolve();
    }
    resetView(): void {
      this.resets++;
    }
    fileNamePart(): string {
      return '1HPV';
    }
    /** While set, the large picture stops half way until `finishPicture` or a cancel. */
    static holdPicture = false;
    finishPicture: (() => void) | null = null;
    pictureCancelled = false;
    async picture(
      resolution: string,
      transparent: boolean,
      run?: { signal?: AbortSignal; onProgress?: (p: { done: number; total: number }) => void },
    ): Promise<Uint8Array> {
      if (resolution === 'ultra-hd' && FakeViewer.holdPicture) {
        run?.onProgress?.({ done: 0, total: 4 });
        run?.onProgress?.({ done: 2, total: 4 });
        await new Promise<void>((resolve, reject) => {
          this.finishPicture = resolve;
          run?.signal?.addEventListener('abort', () => {
            this.pictureCancelled = true;
            reject(new DOMException('cancelled', 'AbortError'));
          });
        });
        run?.onProgress?.({ done: 4, total: 4 });
      }
      return new TextEncoder().encode(`png ${resolution} ${transparent ? 'clear' : 'grey'}`);
    }
    readonly figures: { shape: string; scale: number; background: number | null }[] = [];
    async slidePicture(
      figure: { shape: string; scale: number; background: number | null },
      run?: { signal?: AbortSignal; onProgress?: (p: { done: number; total: number }) => void },
    ): Promise<Uint8Array> {
      this.figures.push(figure);
      return this.picture('ultra-hd', figure.background === null, run);
    }
    async glb(): Promise<Uint8Array> {
      return new TextEncoder().encode('glTF model');
    }
    async setColorTheme(): Promise<boolean> {
      return true;
    }
    setOutline(): void {}
    async applyDefaultRepresentation(): Promise<void> {
      this.representations.push('default');
    }
    async applyCustomRepresentation(type: string): Promise<void> {
      this.representations.push(type);
    }
    async setWater(): Promise<void> {}
    readonly representations: string[] = [];
    readonly emphases: unknown[] = [];
    contents() {
      return {
        chains: [
          { id: 'A', residues: 99 },
          { id: 'B', residues: 99 },
        ],
        ligands: [{ id: 'MK1', name: 'INHIBITOR' }],
      };
    }
    async setEmphasis(emphasis: unknown): Promise<boolean> {
      this.emphases.push(emphasis);
      return true;
    }
    dispose(): void {
      this.disposed = true;
    }
  }
  return FakeViewer;
});
vi.mock('./proteinViewer', () => ({ ProteinViewer: viewers }));

vi.setConfig({ testTimeout: 30_000 });

// Transform the page's code once up front, so the first render of the lazy
// route does not outwait renderRoute on a busy machine.
beforeAll(async () => {
  await import('./ProteinVisualization');
}, 60_000);

const BASE = 'http://archives.test/archives';
const ENTRIES: Record<string, string> = {
  [`${BASE}/pdb/view/1hpv.cif`]: 'data_1HPV',
  [`${BASE}/pdb/view/1tii.cif`]: 'data_1TII',
  [`${BASE}/pdb/view/junk.cif`]: 'garbage',
  [`${BASE}/pubchem/rest/pug/compound/CID/2244/record/SDF/?record_type=3d`]: 'aspirin',
};

let fake: FakeHost;
let fetched: HttpRequest[];
const LOAD_FAILED = '加载蛋白质失败，请检查PDB ID是否正确，或者检查网络连接是否正常。如有问题请联系LUMORA支持团队。';

beforeEach(() => {
  viewers.made = [];
  viewers.failStart = false;
  viewers.holdPicture = false;
  FakeWebSocket.reset();
  vi.stubGlobal('WebSocket', FakeWebSocket);
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
  fake = new FakeHost({ config: { structureBase: BASE } });
  fetched = [];
  fake.handle('http.fetch', (req) => {
    // The shell fetches the profile too; only archive requests are recorded.
    if (!req.url.startsWith(BASE)) return { status: 401, headers: {}, body: '{}' };
    fetched.push(req);
    const body = ENTRIES[req.url];
    return body === undefined
      ? { status: 404, headers: {}, body: 'no such entry' }
      : { status: 200, headers: {}, body };
  });
  setHostBackend(fake);
});
afterEach(() => {
  cleanup();
  document.getElementById('myMessageWrapper')?.remove();
  vi.unstubAllGlobals();
  setHostBackend(null);
});

async function settle(): Promise<void> {
  await act(async () => {
    for (let i = 0; i < 20; i++) await Promise.resolve();
  });
}

async function mount(): Promise<void> {
  await renderRoute('/a2');
  await settle();
  act(() => FakeWebSocket.instances.forEach((s) => s.open()));
}

async function chooseSource(source: string): Promise<void> {
  fireEvent.mouseDown(screen.getByRole('combobox', { name: '来源' }));
  fireEvent.click(await screen.findByRole('option', { name: source }));
  await settle();
}

async function browse(id: string): Promise<void> {
  // In the page's language.
  fireEvent.change(screen.getByPlaceholderText(i18n.t('请输入ID')), { target: { value: id } });
  fireEvent.click(screen.getByRole('button', { name: i18n.t('浏览PDB') }));
  await settle();
}

const area = () => document.querySelector('[data-viewer-area]')?.getAttribute('data-state');
const notices = (kind: 'error' | 'success') =>
  [...document.querySelectorAll(`[data-notice="${kind}"]`)].map((n) => n.textContent);
const toAddin = () => FakeWebSocket.instances.flatMap((s) => s.sent).filter((m) => m !== PAGE_GREETING);
const button = (name: string) => screen.queryByRole('button', { name });
const info = () => {
  const line = document.querySelector('[data-structure-info]');
  return line ? [line.getAttribute('data-structure-info'), line.textContent] : null;
};

describe('protein page', () => {
  it('sizes and places its window and starts with the grey box, greeting the add-in', async () => {
    await mount();
    // Placed like the other tools (not left where the last page had the window).
    expect(fake.window).toMatchObject({ width: 900, height: 620, centered: 1 });
    expect(area()).toBe('empty');
    expect(button('导出3D模型')).toBeNull();
    expect(FakeWebSocket.last().sent).toEqual([PAGE_GREETING]);
  });

  it('downloads the entry through the host without headers and shows it with the style controls', async () => {
    await mount();
    await browse('1hpv');
    expect(fetched.map((r) => [r.method, r.url, r.headers])).toEqual([['GET', `${BASE}/pdb/view/1hpv.cif`, {}]]);
    expect(viewers.made).toHaveLength(1);
    expect(viewers.made[0]?.loads).toEqual([
      { data: 'data_1HPV', format: 'mmcif', label: `${BASE}/pdb/view/1hpv.cif` },
    ]);
    expect(area()).toBe('ready');
    for (const name of ['颜色方案', '边框色', '模型类型']) expect(screen.getByRole('combobox', { name })).toBeTruthy();
    expect(button('导出无背景超清2D图')).toBeTruthy();
  });

  it('reloads only for another ID, and drops the viewer when the source changes', async () => {
    await mount();
    await browse('1hpv');
    await browse('1hpv');
    expect(fetched).toHaveLength(1);
    await browse('1tii');
    expect(fetched).toHaveLength(2);
    const viewer = viewers.made[0];
    expect(viewers.made).toHaveLength(1);
    expect(viewer?.loads.map((l) => l.data)).toEqual(['data_1HPV', 'data_1TII']);

    await chooseSource('pubchem');
    expect(viewer?.disposed).toBe(true);
    expect(area()).toBe('empty');
    expect(button('导出3D模型')).toBeNull();

    await browse(' 2244 ');
    expect(fetched.at(-1)?.url).toBe(`${BASE}/pubchem/rest/pug/compound/CID/2244/record/SDF/?record_type=3d`);
    expect(viewers.made).toHaveLength(2);
    expect(viewers.made[1]?.loads[0]?.format).toBe('mol');
  });

  it.each([
    ['an entry the archive does not have', 'nope'],
    ['a reply the viewer cannot parse', 'junk'],
    ['an empty ID', ''],
  ])('%s ends in the load failure notice, with the controls shown', async (_, id) => {
    await mount();
    await browse(id);
    expect(notices('error')).toEqual([LOAD_FAILED]);
    expect(area()).toBe('failed');
    expect(button('导出3D模型')).toBeTruthy();
    // The line under the viewer names what failed.
    expect(info()).toEqual(['failed', `未能从 pdb 加载 ${id || '""'}`]);
  });

  it('says under the viewer which entry it shows, with its title and counts', async () => {
    await mount();
    expect(info()).toBeNull();
    await browse('1tii');
    expect(info()).toEqual([
      'loaded',
      '条目 1TII（来源：pdb） · Heat-labile enterotoxin · 2 条链，10 个残基，80 个原子',
    ]);
    await browse('1hpv');
    expect(info()).toEqual(['loaded', '条目 1HPV（来源：pdb） · 2 条链，10 个残基，80 个原子']);
  });

  it('loads the same ID again after a failed load, and not after a good one', async () => {
    let down = true;
    fake.handle('http.fetch', (req) => {
      if (!req.url.startsWith(BASE)) return { status: 401, headers: {}, body: '{}' };
      fetched.push(req);
      if (down) throw new Error('network unreachable');
      return { status: 200, headers: {}, body: ENTRIES[req.url] ?? '' };
    });
    await mount();
    await browse('1hpv');
    expect(area()).toBe('failed');
    down = false;
    await browse('1hpv');
    expect(fetched).toHaveLength(2);
    expect(area()).toBe('ready');
    await browse('1hpv');
    expect(fetched).toHaveLength(2);
  });

  it('shows the screenshot and reset icons over the viewer at all times, usable only with a structure shown', async () => {
    await mount();
    const icons = () => ['下载截图', '重置视图'].map((n) => (button(n) as HTMLButtonElement | null)?.disabled);
    expect(icons()).toEqual([true, true]);
    await browse('nope');
    expect(icons()).toEqual([true, true]);
    await browse('1hpv');
    expect(icons()).toEqual([false, false]);
  });

  it('tells the user when the viewer cannot start, and tries again on the next load', async () => {
    viewers.failStart = true;
    await mount();
    await browse('1hpv');
    expect(notices('error')).toEqual(['此电脑无法启动3D查看器。']);
    expect(button('导出3D模型')).toBeNull();
    viewers.failStart = false;
    await browse('1tii');
    expect(viewers.made[0]?.loads.map((l) => l.data)).toEqual(['data_1TII']);
    expect(area()).toBe('ready');
  });
});

describe('exports', () => {
  beforeEach(async () => {
    await mount();
    await browse('1hpv');
  });

  it('the slide picture is saved without background and then inserted with "0h" + path', async () => {
    fake.handle('dialog.save', () => '/tmp/out/pic.png');
    fireEvent.click(button('导出无背景超清2D图') as HTMLElement);
    await settle();
    expect(fake.callsTo('dialog.save')).toEqual([
      {
        title: '保存PNG图片',
        defaultPath: 'lumora-protein-screenshot-1HPV',
        filters: [{ name: 'PNG文件', extensions: ['png'] }],
      },
    ]);
    // 3840 x 2160 without background unless another figure is chosen.
    expect(viewers.made[0]?.figures).toEqual([{ shape: 'wide', scale: 4, background: null }]);
    expect(new TextDecoder().decode(fake.files.get('/tmp/out/pic.png'))).toBe('png ultra-hd clear');
    expect(toAddin()).toEqual(['0h/tmp/out/pic.png']);
    expect(notices('success')).toEqual(['png文件成功保存在：/tmp/out/pic.png，且已经导入当前ppt']);
  });

  describe('the slide picture while it is drawn', () => {
    const exportButton = () => button('导出无背景超清2D图') as HTMLButtonElement;
    const bar = () => screen.queryByRole('progressbar', { name: '正在生成图片：50%' });

    beforeEach(async () => {
      viewers.holdPicture = true;
      fake.handle('dialog.save', () => '/tmp/out/pic.png');
      fireEvent.click(exportButton());
      await settle();
    });

    it('asks where to save first, then shows how far it is over the page', async () => {
      expect(fake.callsTo('dialog.save')).toHaveLength(1);
      expect(bar()?.getAttribute('aria-valuenow')).toBe('50');
      expect(exportButton().disabled).toBe(true);
      expect(fake.callsTo('fs.writeFile')).toEqual([]);
      await act(async () => viewers.made[0]?.finishPicture?.());
      await settle();
      expect(bar()).toBeNull();
      expect(fake.callsTo('dialog.save')).toHaveLength(1);
      expect(fake.callsTo('fs.writeFile')).toHaveLength(1);
      expect(toAddin()).toEqual(['0h/tmp/out/pic.png']);
    });

    it('Cancel stops it and puts the page back, writing, sending and saying nothing', async () => {
      fireEvent.click(button('取消') as HTMLElement);
      await settle();
      expect(viewers.made[0]?.pictureCancelled).toBe(true);
      expect(bar()).toBeNull();
      expect(button('取消')).toBeNull();
      expect(exportButton().disabled).toBe(false);
      expect(fake.callsTo('fs.writeFile')).toEqual([]);
      expect(toAddin()).toEqual([]);
      expect([...notices('success'), ...notices('error')]).toEqual([]);
    });

    it('takes the focus to Cancel, and Escape stops it as Cancel does', async () => {
      expect(document.activeElement).toBe(button('取消'));
      fireEvent.keyDown(document.activeElement as HTMLElement, { key: 'Escape' });
      await settle();
      expect(viewers.made[0]?.pictureCancelled).toBe(true);
      expect(bar()).toBeNull();
      expect(fake.callsTo('fs.writeFile')).toEqual([]);
    });
  });

  it('the screenshot keeps the grey background and goes nowhere but the file', async () => {
    fake.handle('dialog.save', () => '/tmp/out/shot.png');
    fireEvent.click(button('下载截图') as HTMLElement);
    await settle();
    expect(new TextDecoder().decode(fake.files.get('/tmp/out/shot.png'))).toBe('png viewport grey');
    expect(toAddin()).toEqual([]);
    expect(notices('success')).toEqual(['png文件成功保存在：/tmp/out/shot.png']);
  });

  it('the model is saved as GLB', async () => {
    fake.handle('dialog.save', () => '/tmp/out/model.glb');
    fireEvent.click(button('导出3D模型') as HTMLElement);
    await settle();
    expect(fake.callsTo('dialog.save')).toEqual([
      {
        title: '保存模型',
        defaultPath: 'lumora-protein-1HPV',
        filters: [{ name: 'GLB文件', extensions: ['glb'] }],
      },
    ]);
    expect(new TextDecoder().decode(fake.files.get('/tmp/out/model.glb'))).toBe('glTF model');
    expect(notices('success')).toEqual(['模型文件成功保存在：/tmp/out/model.glb']);
  });

  it('a cancelled dialog writes, sends and says nothing', async () => {
    for (const name of ['导出3D模型', '导出无背景超清2D图', '下载截图']) {
      fireEvent.click(button(name) as HTMLElement);
      await settle();
    }
    expect(fake.callsTo('dialog.save')).toHaveLength(3);
    expect(fake.callsTo('fs.writeFile')).toEqual([]);
    expect(toAddin()).toEqual([]);
    expect([...notices('success'), ...notices('error')]).toEqual([]);
  });

  it.each([
    ['导出无背景超清2D图', '下载PNG图片失败'],
    ['导出3D模型', '下载模型失败'],
  ])('a failed write after %s shows "%s" and sends nothing', async (name, text) => {
    fake.handle('dialog.save', () => '/readonly/x');
    fake.handle('fs.writeFile', () => {
      throw new Error('permission denied');
    });
    fireEvent.click(button(name) as HTMLElement);
    await settle();
    expect(notices('error')).toEqual([text]);
    expect(toAddin()).toEqual([]);
    expect(area()).toBe('ready');
  });

  it('the reset icon takes the camera home', async () => {
    fireEvent.click(button('重置视图') as HTMLElement);
    expect(viewers.made[0]?.resets).toBe(1);
  });
});

describe('local files', () => {
  it('opens a structure file chosen on this computer by its ending', async () => {
    fake.files.set('/home/u/1HPV.pdb', new TextEncoder().encode('HEADER 1HPV'));
    fake.handle('dialog.open', () => '/home/u/1HPV.pdb');
    await mount();
    fireEvent.click(screen.getByRole('button', { name: '打开本地文件' }));
    await settle();
    expect(viewers.made[0]?.loads).toEqual([{ data: 'HEADER 1HPV', format: 'pdb', label: '1HPV.pdb' }]);
    expect(fetched).toEqual([]);
    expect(area()).toBe('ready');
  });

  it('refuses a file of another kind without touching the viewer', async () => {
    fake.handle('dialog.open', () => 'C:\\data\\notes.txt');
    await mount();
    fireEvent.click(screen.getByRole('button', { name: '打开本地文件' }));
    await settle();
    expect(notices('error')).toEqual(['只能打开 PDB、mmCIF、SDF 和 MOL 文件。']);
    expect(fake.callsTo('fs.readTextFile')).toEqual([]);
    expect(area()).toBe('empty');
  });

  it('opens a dropped file', async () => {
    await mount();
    const file = new File(['$$$$'], 'ligand.sdf');
    fireEvent.drop(document.querySelector('[data-page="ProteinVisualization"]') as HTMLElement, {
      dataTransfer: { files: [file], items: [{ kind: 'file', type: '', getAsFile: () => file }], types: ['Files'] },
    });
    await vi.waitFor(() => expect(viewers.made[0]?.loads[0]?.format).toBe('sdf'));
    expect(viewers.made[0]?.loads[0]?.label).toBe('ligand.sdf');
  });
});

it('draws its controls at once and says when the viewer engine behind them has loaded, making no viewer before a load', async () => {
  await mount();
  const area = document.querySelector('[data-viewer-area]')!;
  expect(document.querySelector('[data-action="browse"]')).not.toBeNull();
  await vi.waitFor(() => expect(area.getAttribute('data-engine')).toBe('ready'));
  expect(area.getAttribute('data-state')).toBe('empty');
  expect(viewers.made).toHaveLength(0);
});

/** Opens a selector by its accessible name and picks an item by its text. */
async function pick(selector: string, item: string): Promise<void> {
  fireEvent.mouseDown(screen.getByRole('combobox', { name: selector }));
  fireEvent.click(await screen.findByRole('option', { name: item }));
  await settle();
}

describe('what stays and what is offered after a load', () => {
  it('keeps the export buttons off after a failed load, with nothing to export', async () => {
    await mount();
    await browse('junk');
    expect(notices('error')).toEqual([LOAD_FAILED]);
    for (const name of ['导出3D模型', '导出无背景超清2D图']) {
      expect((button(name) as HTMLButtonElement).disabled, name).toBe(true);
    }
    await browse('1hpv');
    for (const name of ['导出3D模型', '导出无背景超清2D图']) {
      expect((button(name) as HTMLButtonElement).disabled, name).toBe(false);
    }
  });

  it('shows another ID in the style chosen, the controls keeping their choices', async () => {
    await mount();
    await browse('1hpv');
    await pick('模型类型', 'Spacefill (填充模型)');
    const viewer = viewers.made[0]!;
    expect(viewer.representations.at(-1)).toBe('spacefill');
    const asked = viewer.representations.length;
    await browse('1tii');
    expect(viewer.loads.map((l) => l.data)).toEqual(['data_1HPV', 'data_1TII']);
    expect(screen.getByRole('combobox', { name: '模型类型' }).textContent).toBe('Spacefill (填充模型)');
    // The viewer re-applies the style itself; the controls ask for nothing new.
    expect(viewer.representations.length).toBe(asked);
  });

  it('offers the chains with their lengths, the ligands by name and a residue range, and emphasises the pick', async () => {
    await mount();
    await browse('1hpv');
    const viewer = viewers.made[0]!;
    fireEvent.mouseDown(screen.getByRole('combobox', { name: '要突出的部分' }));
    const options = (await screen.findAllByRole('option')).map((o) => o.textContent);
    expect(options).toEqual(['无', '链 A（99 个残基）', '链 B（99 个残基）', '配体 MK1：INHIBITOR', '残基范围']);
    fireEvent.click(screen.getByRole('option', { name: '配体 MK1：INHIBITOR' }));
    await settle();
    expect(viewer.emphases.at(-1)).toEqual({
      target: { kind: 'ligand', compId: 'MK1' },
      representation: 'spacefill',
      color: 0xff9800,
      label: true,
    });
    fireEvent.click(screen.getByRole('checkbox', { name: '显示标签' }));
    await settle();
    expect(viewer.emphases.at(-1)).toMatchObject({ label: false });
    await pick('要突出的部分', '残基范围');
    const field = screen.getByRole('textbox', { name: '残基' });
    fireEvent.change(field, { target: { value: 'B:10-' } });
    fireEvent.keyDown(field, { key: 'Enter' });
    await settle();
    expect(field.getAttribute('aria-invalid')).toBe('true');
    fireEvent.change(field, { target: { value: 'B:10-20' } });
    fireEvent.keyDown(field, { key: 'Enter' });
    await settle();
    expect(field.getAttribute('aria-invalid')).toBe('false');
    expect(viewer.emphases.at(-1)).toMatchObject({ target: { kind: 'residues', chain: 'B', from: 10, to: 20 } });
    await pick('要突出的部分', '无');
    expect(viewer.emphases.at(-1)).toBeNull();
  });

  it('marks a residue range that picks nothing', async () => {
    await mount();
    await browse('1hpv');
    const viewer = viewers.made[0]!;
    viewer.setEmphasis = async (e: unknown) => {
      viewer.emphases.push(e);
      return e === null;
    };
    await pick('要突出的部分', '残基范围');
    const field = screen.getByRole('textbox', { name: '残基' });
    fireEvent.change(field, { target: { value: 'Z:1-5' } });
    fireEvent.blur(field);
    await settle();
    expect(field.getAttribute('aria-invalid')).toBe('true');
  });

  it.each([
    ['16:9（幻灯片宽度）', '1倍（960 × 540）', { shape: 'wide', scale: 1 }],
    ['4:3', '2倍（1440 × 1080）', { shape: 'standard', scale: 2 }],
    ['正方形', '4倍（2160 × 2160）', { shape: 'square', scale: 4 }],
  ])('draws the slide picture as %s at %s', async (shape, size, figure) => {
    await mount();
    await browse('1hpv');
    await pick('图片形状', shape);
    await pick('图片尺寸', size);
    fake.handle('dialog.save', () => '/tmp/out/fig.png');
    fireEvent.click(button('导出无背景超清2D图') as HTMLElement);
    await settle();
    expect(viewers.made[0]?.figures).toEqual([{ ...figure, background: null }]);
  });

  it('draws the slide picture on a chosen background', async () => {
    await mount();
    await browse('1hpv');
    fireEvent.click(screen.getByRole('checkbox', { name: '透明背景' }));
    fireEvent.change(screen.getByLabelText('背景颜色'), { target: { value: '#102030' } });
    await settle();
    fake.handle('dialog.save', () => '/tmp/out/fig.png');
    fireEvent.click(button('导出无背景超清2D图') as HTMLElement);
    await settle();
    expect(viewers.made[0]?.figures).toEqual([{ shape: 'wide', scale: 4, background: 0x102030 }]);
  });
});

describe('languages on screen', () => {
  const HAN = /[\u3000-\u303f\u3400-\u9fff\uff00-\uffef]/;

  /** Every text a person can see or hear: text, placeholders, labels, titles, and each selector's items. */
  async function screenTexts(): Promise<string[]> {
    const texts: string[] = [];
    const collect = () => {
      const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        const text = node.textContent?.trim();
        if (text) texts.push(text);
      }
      for (const el of document.body.querySelectorAll('[placeholder],[aria-label],[title]')) {
        for (const name of ['placeholder', 'aria-label', 'title']) {
          const value = el.getAttribute(name)?.trim();
          if (value) texts.push(value);
        }
      }
    };
    collect();
    for (const combobox of screen.getAllByRole('combobox')) {
      fireEvent.mouseDown(combobox);
      await screen.findAllByRole('option');
      collect();
      fireEvent.keyDown(screen.getByRole('listbox'), { key: 'Escape' });
      await settle();
    }
    return texts;
  }

  async function loadedPage(): Promise<void> {
    await mount();
    await browse('1hpv');
    // The residue range's field, the emphasis' own controls and a figure background show too.
    await pick(i18n.t('Part to emphasise'), i18n.t('Residue range'));
    fireEvent.click(screen.getByRole('checkbox', { name: i18n.t('Transparent background') }));
    await settle();
  }

  afterEach(async () => {
    await i18n.changeLanguage('zh');
  });

  it('in English shows no Chinese on the page, in its menus or in its notices', async () => {
    await i18n.changeLanguage('en');
    await loadedPage();
    fake.handle('dialog.save', () => '/tmp/out/pic.png');
    fireEvent.click(screen.getByRole('button', { name: 'Export HD picture to the slide' }));
    await settle();
    await browse('junk');
    const chinese = (await screenTexts()).filter((t) => HAN.test(t) && t !== '中文');
    expect(chinese).toEqual([]);
    expect(fake.callsTo('dialog.save')).toEqual([
      expect.objectContaining({ title: 'Save PNG Image', filters: [{ name: 'PNG Files', extensions: ['png'] }] }),
    ]);
  });

  it('in Chinese shows none of the English texts of the string tables', async () => {
    const englishOnly = new Set(
      Object.entries(en as Record<string, string>)
        .filter(([key, value]) => (zh as Record<string, string>)[key] !== value)
        .map(([, value]) => value),
    );
    await loadedPage();
    const english = (await screenTexts()).filter((t) => englishOnly.has(t));
    expect(english).toEqual([]);
  });
});
