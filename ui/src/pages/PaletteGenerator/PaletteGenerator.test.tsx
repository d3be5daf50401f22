import { act, cleanup, fireEvent, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { toAddinMessage } from '../../addin/wire';
import { FakeWebSocket } from '../../test/fakeWebSocket';
import {
  addinMessages,
  installPaletteEnvironment,
  json,
  mountPalettePage,
  notices,
  uninstallPaletteEnvironment,
  type PaletteHarness,
} from '../../test/paletteHarness';
import { EXTRACT_PATH } from './extractApi';
import i18n from '../../i18n';
import { hanTexts, latinOnlyTexts, readableTexts } from '../../test/screenText';

let h: PaletteHarness;

const PNG_SIGNATURE = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];

/**
 * The start of a PNG of the given size: enough for the picture stand-in
 * below to know its size; `padding` makes the file as large as wanted.
 */
function pngHead(width: number, height: number, padding = 0): Uint8Array {
  const bytes = new Uint8Array(33 + padding);
  bytes.set(PNG_SIGNATURE, 0);
  const view = new DataView(bytes.buffer);
  view.setUint32(8, 13);
  bytes.set([0x49, 0x48, 0x44, 0x52], 12); // "IHDR"
  view.setUint32(16, width);
  view.setUint32(20, height);
  return bytes;
}

function sizeOfPng(bytes: Uint8Array): { width: number; height: number } | null {
  if (!PNG_SIGNATURE.every((b, i) => bytes[i] === b)) return null;
  const view = new DataView(bytes.buffer, bytes.byteOffset);
  return { width: view.getUint32(16), height: view.getUint32(20) };
}

/**
 * jsdom has no picture decoding and no canvas drawing. These stand-ins give
 * the compression library what a browser would: a decoded picture of the
 * file's size, and canvases that keep their size and hand out blank pixels.
 * The library's own scaling and PNG encoding run for real.
 */
function installPictureStandIns(): void {
  vi.stubGlobal('createImageBitmap', async (blob: Blob) => {
    const size = sizeOfPng(new Uint8Array(await blob.arrayBuffer()));
    // The library's orientation probe uses a 1 x 2 JPEG.
    return { ...(size ?? { width: 1, height: 2 }), close: () => {} };
  });
  vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockImplementation(function (this: HTMLCanvasElement) {
    return {
      canvas: this,
      fillStyle: '',
      drawImage: () => {},
      fillRect: () => {},
      transform: () => {},
      getImageData: (_x: number, _y: number, w: number, h: number) => ({ data: new Uint8ClampedArray(w * h * 4) }),
    } as unknown as CanvasRenderingContext2D;
  });
  vi.spyOn(HTMLCanvasElement.prototype, 'toDataURL').mockImplementation(
    (type?: string) => `data:${type ?? 'image/png'};base64,${btoa('jpeg')}`,
  );
  let next = 0;
  vi.stubGlobal(
    'URL',
    Object.assign(URL, { createObjectURL: () => `blob:picture-${++next}`, revokeObjectURL: () => {} }),
  );
}

const page = () => document.querySelector('[data-page="PaletteGenerator"]') as HTMLElement;
const fileInput = () => document.querySelector('[data-dropzone] input[type="file"]') as HTMLInputElement;
const buttonWith = (text: string) =>
  [...page().querySelectorAll('button')].find((b) => b.textContent === text) as HTMLButtonElement | undefined;
const pictureShown = () => document.querySelector('[data-picture] img')?.getAttribute('alt') ?? null;
/** Colours each candidate's swatch draws, plan by plan. */
const plans = () =>
  [...document.querySelectorAll('[data-plan]')].map((p) =>
    [...p.querySelectorAll('[data-color]')].map((d) => d.getAttribute('data-color')),
  );
const until = (check: () => void) => waitFor(check, { timeout: 5000 });

async function drop(...files: File[]): Promise<void> {
  await act(async () => {
    fireEvent.change(fileInput(), { target: { files } });
  });
}

async function generate(label = '生成'): Promise<void> {
  const before = h.to(EXTRACT_PATH).length;
  fireEvent.click(buttonWith(label) as HTMLElement);
  await until(() => expect(h.to(EXTRACT_PATH).length).toBe(before + 1));
  await until(() => expect(page().getAttribute('data-busy')).toBe('false'));
}

const picture = (width = 640, height = 480, name = 'cells.png') =>
  new File([new Uint8Array(pngHead(width, height, 2048))], name, { type: 'image/png' });

const extracted = (codes: string[]) => () => json({ result: codes.map((code, i) => [code, 50 - i]) });
const seven = ['#c10000', '#c20000', '#c30000', '#c40000', '#c50000', '#c60000', '#c70000'];

beforeEach(() => {
  h = installPaletteEnvironment();
  installPictureStandIns();
  h.answer(EXTRACT_PATH, extracted(seven));
});
afterEach(() => {
  cleanup();
  uninstallPaletteEnvironment();
});

describe('palette generator', { timeout: 30000 }, () => {
  it('opens sized and centred with the drop zone and no candidates', async () => {
    await mountPalettePage('/1');
    expect(h.fake.window).toMatchObject({ width: 779, height: 446, centered: 1 });
    expect(page().textContent).toContain('请上传你想提取色彩的图片');
    expect(page().textContent).toContain('选择本地图片');
    expect(buttonWith('生成')).toBeUndefined();
    expect(plans()).toEqual([]);
  });

  it('sends a 4000 x 3000 picture at 300 x 225 as bare base64, in the interface language', async () => {
    await mountPalettePage('/1');
    await drop(picture(4000, 3000, 'big.png'));
    expect(pictureShown()).toBe('big.png');
    await generate();
    const [request] = h.to(EXTRACT_PATH);
    expect(request?.method).toBe('POST');
    expect(request?.headers['Content-Type']).toBe('application/json');
    expect(request?.headers['Accept-Language']).toBe('zh');
    expect(request?.headers).not.toHaveProperty('Authorization');
    const image = (request?.body as { image: string }).image;
    expect(image).not.toContain(',');
    expect(sizeOfPng(Uint8Array.from(atob(image), (ch) => ch.charCodeAt(0)))).toEqual({ width: 300, height: 225 });
  });

  it('leaves a picture within 300 pixels at its size', async () => {
    await mountPalettePage('/1');
    await drop(picture(240, 180));
    await generate();
    const image = (h.to(EXTRACT_PATH)[0]?.body as { image: string }).image;
    expect(sizeOfPng(Uint8Array.from(atob(image), (ch) => ch.charCodeAt(0)))).toEqual({ width: 240, height: 180 });
  });

  it.each([
    // [extracted colours, the four swatches, fallback notice]
    [[], Array(4).fill(['#ff0000', '#00ff00', '#0000ff', '#999999']), true],
    [['#0052d9', '#f74c43', '#00a870'], Array(4).fill(['#0052d9', '#f74c43', '#00a870']), false],
  ])('%j extracted: candidates %j', async (codes, swatches, fallback) => {
    h.answer(EXTRACT_PATH, extracted(codes));
    await mountPalettePage('/1');
    await drop(picture());
    await generate();
    expect(plans()).toEqual(swatches);
    expect(notices('error')).toEqual(fallback ? ['无法从该图片中提取颜色，已为您提供预设颜色'] : []);
  });

  it('derives four plans from seven colours and inserts the chosen one', async () => {
    await mountPalettePage('/1');
    await drop(picture());
    await generate();
    const [first, last, drawA, drawB] = plans();
    expect(first).toEqual(seven.slice(0, 5));
    expect(last).toEqual(seven.slice(2));
    for (const draw of [drawA, drawB]) expect(new Set(draw).size).toBe(5);
    fireEvent.click(document.querySelector('[data-plan="1"] [data-insert]') as HTMLElement);
    expect(addinMessages()).toEqual([toAddinMessage.insertTheme(seven.slice(2))]);
    expect(addinMessages()).toEqual(['00#c30000,#c40000,#c50000,#c60000,#c70000']);
  });

  it('on a failed extraction keeps the picture and the candidates, tells the user and logs it', async () => {
    await mountPalettePage('/1');
    await drop(picture());
    await generate();
    h.answer(EXTRACT_PATH, () => json({ message: 'boom' }, 500));
    await generate();
    expect(notices('error')).toEqual(['网络错误，请重试。']);
    expect(h.fake.logs).toContain('[palette-generator] status 500');
    expect(pictureShown()).toBe('cells.png');
    expect(plans()).toHaveLength(4);
    expect(buttonWith('生成')?.disabled).toBe(false);
  });

  it.each([
    ['a reply without `result`', () => json({ colors: [] })],
    ['a malformed body', () => ({ status: 200, headers: {}, body: '{"result": [' })],
  ])('counts %s as a failure', async (_what, answer) => {
    h.answer(EXTRACT_PATH, answer);
    await mountPalettePage('/1');
    await drop(picture());
    await generate();
    expect(notices('error')).toEqual(['网络错误，请重试。']);
    expect(plans()).toEqual([]);
    expect(h.fake.logs.filter((l) => l.startsWith('[palette-generator] '))).toHaveLength(1);
  });

  it('keeps Generate disabled while an extraction is under way', async () => {
    let release: (() => void) | null = null;
    h.answer(EXTRACT_PATH, async () => {
      await new Promise<void>((r) => (release = r));
      return extracted(seven)();
    });
    await mountPalettePage('/1');
    await drop(picture());
    fireEvent.click(buttonWith('生成') as HTMLElement);
    await until(() => expect(release).not.toBeNull());
    expect(buttonWith('生成')?.disabled).toBe(true);
    await act(async () => release?.());
    await until(() => expect(buttonWith('生成')?.disabled).toBe(false));
    expect(plans()).toHaveLength(4);
  });

  it('removing the picture clears the candidates; a new picture shows none until Generate', async () => {
    await mountPalettePage('/1');
    await drop(picture());
    await generate();
    expect(plans()).toHaveLength(4);
    fireEvent.click(document.querySelector('[data-picture] button') as HTMLElement);
    expect(pictureShown()).toBeNull();
    expect(plans()).toEqual([]);
    await drop(picture(100, 100, 'second.png'));
    expect(pictureShown()).toBe('second.png');
    expect(plans()).toEqual([]);
  });

  it.each([
    ['a GIF', [new File(['GIF89a'], 'anim.gif', { type: 'image/gif' })], 'anim.gif', '不支持此类型的文件'],
    [
      'a PNG over the 10 MB of the hint',
      [new File([new Uint8Array(pngHead(10, 10, 10 * 1024 * 1024))], 'huge.png', { type: 'image/png' })],
      'huge.png',
      '文件大于 10 MB',
    ],
    ['two pictures at once', [picture(10, 10, 'one.png'), picture(10, 10, 'two.png')], 'two.png', '文件过多'],
  ])('rejects %s with the reason in the page language, loading nothing', async (_what, files, name, reason) => {
    await mountPalettePage('/1');
    await drop(...files);
    expect(notices('error')).toEqual([`文件 ${name} 被拒绝。\n原因： ${reason}`]);
    expect(pictureShown()).toBeNull();
  });

  it('takes a 7.6 MB PNG, within the 10 MB the hint names', async () => {
    await mountPalettePage('/1');
    expect(page().textContent).toContain('请上传PNG文件，大小在10M以内');
    await drop(new File([new Uint8Array(pngHead(10, 10, 7.6 * 1024 * 1024))], 'scan.png', { type: 'image/png' }));
    expect(notices('error')).toEqual([]);
    expect(pictureShown()).toBe('scan.png');
  });

  it('takes the selected shape from the add-in, asked for or pushed', async () => {
    const shape = pngHead(240, 180, 64);
    h.fake.files.set('C:\\temp\\shape-1.png', shape);
    h.fake.files.set('C:\\temp\\shape-2.png', shape);
    await mountPalettePage('/1');
    fireEvent.click(buttonWith('使用选中形状') as HTMLElement);
    expect(addinMessages()).toEqual(['01']);
    act(() => FakeWebSocket.last().receive('0C:\\temp\\shape-1.png'));
    await until(() => expect(pictureShown()).toBe('tmp.png'));
    await generate();
    expect(plans()).toHaveLength(4);
    // A picture the add-in sends on its own replaces it and clears the candidates.
    act(() => FakeWebSocket.last().receive('0C:\\temp\\shape-2.png'));
    await until(() => expect(plans()).toEqual([]));
    expect(pictureShown()).toBe('tmp.png');
    expect(h.fake.callsTo('fs.readFile')).toEqual([
      { path: 'C:\\temp\\shape-1.png' },
      { path: 'C:\\temp\\shape-2.png' },
    ]);
  });

  it('takes a shape whose path contains "catalog" as the shape, asked for or pushed', async () => {
    const shape = pngHead(120, 90, 64);
    h.fake.files.set('C:\\Users\\lin\\catalog\\shape.png', shape);
    h.fake.files.set('D:\\catalogs\\pushed.png', shape);
    await mountPalettePage('/1');
    fireEvent.click(buttonWith('使用选中形状') as HTMLElement);
    act(() => FakeWebSocket.last().receive('0C:\\Users\\lin\\catalog\\shape.png'));
    await until(() => expect(pictureShown()).toBe('tmp.png'));
    act(() => FakeWebSocket.last().receive('0D:\\catalogs\\pushed.png'));
    await until(() => expect(h.fake.callsTo('fs.readFile')).toHaveLength(2));
    expect(h.fake.callsTo('fs.readFile')).toEqual([
      { path: 'C:\\Users\\lin\\catalog\\shape.png' },
      { path: 'D:\\catalogs\\pushed.png' },
    ]);
  });

  it.each([
    ['a file that cannot be read', 'C:\\temp\\gone.png', null],
    ['a file that is not a PNG', 'C:\\temp\\notes.txt', new TextEncoder().encode('secret notes')],
  ])('on %s shows the network-error notice, logs it and keeps what it showed', async (_what, path, bytes) => {
    if (bytes) h.fake.files.set(path, bytes);
    await mountPalettePage('/1');
    await drop(picture());
    fireEvent.click(buttonWith('生成') as HTMLElement);
    await until(() => expect(plans()).toHaveLength(4));
    act(() => FakeWebSocket.last().receive('0' + path));
    await until(() => expect(notices('error')).toEqual(['网络错误，请重试。']));
    expect(h.fake.logs.some((l) => l.startsWith('[palette-generator] ') && l.includes(path))).toBe(true);
    expect(pictureShown()).toBe('cells.png');
    expect(plans()).toHaveLength(4);
  });

  describe('colour vision and the swatch', () => {
    // Plan 0 (the first five) holds a red/green pair; plan 1 (the last five)
    // does not. With the draws fixed at the first entry, plans 2 and 3 are the
    // first five again.
    const mixed = ['#d62728', '#2ca02c', '#1f77b4', '#E69F00', '#56B4E9', '#F0E442', '#0072B2'];
    const badges = () =>
      [...document.querySelectorAll('[data-plan]')].map((p) => [
        Number(p.getAttribute('data-plan')),
        p.querySelector('[data-vision]')?.getAttribute('data-vision'),
      ]);

    beforeEach(() => {
      h.answer(EXTRACT_PATH, extracted(mixed));
      vi.spyOn(Math, 'random').mockReturnValue(0);
    });

    it('badges every candidate, and "prefer colour-vision safe" puts the safest first without changing what is sent', async () => {
      await mountPalettePage('/1');
      await drop(picture());
      await generate();
      expect(badges()).toEqual([
        [0, 'unsafe'],
        [1, 'safe'],
        [2, 'unsafe'],
        [3, 'unsafe'],
      ]);
      const warning = document.querySelector('[data-plan="0"] [data-vision]') as HTMLElement;
      expect(warning.getAttribute('aria-label')).toContain('绿色盲读者难以分辨 #d62728 和 #2ca02c');

      const toggle = screen.getByLabelText('色觉安全优先') as HTMLInputElement;
      expect(toggle.checked).toBe(false);
      fireEvent.click(toggle);
      expect(toggle.checked).toBe(true);
      expect(badges().map(([plan]) => plan)).toEqual([1, 0, 2, 3]);
      // The first button now inserts plan 1, with the same message as before.
      fireEvent.click(document.querySelector('[data-insert]') as HTMLElement);
      expect(addinMessages()).toEqual([toAddinMessage.insertTheme(mixed.slice(2))]);
      fireEvent.click(toggle);
      expect(badges().map(([plan]) => plan)).toEqual([0, 1, 2, 3]);
    });

    it('uses the palettes page swatch: hex and contrast on hover, a copy on click', async () => {
      await mountPalettePage('/1');
      await drop(picture());
      await generate();
      const dropEl = document.querySelector('[data-plan="1"] [data-color="#0072B2"]') as HTMLElement;
      fireEvent.mouseOver(dropEl);
      const tip = await screen.findByRole('tooltip');
      expect(tip.textContent).toContain('#0072B2');
      expect(tip.textContent).toContain('与白色的对比度');
      fireEvent.click(dropEl);
      await until(() => expect(h.fake.clipboard).toBe('#0072B2'));
      await until(() => expect(notices('success')).toEqual(['已复制颜色代码！']));
    });
  });

  describe('locked colours', () => {
    const lockButton = (plan: number, index: number) =>
      document.querySelector(`[data-plan="${plan}"] [data-lock="${index}"]`) as HTMLElement;
    const regenerate = (plan: number) =>
      fireEvent.click(document.querySelector(`[data-plan="${plan}"] [data-regenerate]`) as HTMLElement);
    const many = Array.from({ length: 12 }, (_, i) => `#${(0x101010 * (i + 1)).toString(16).padStart(6, '0')}`);

    it('stay in place when a candidate is drawn again, the others change', async () => {
      h.answer(EXTRACT_PATH, extracted(many));
      await mountPalettePage('/1');
      await drop(picture());
      await generate();
      const before = plans()[1]!;
      fireEvent.click(lockButton(1, 0));
      fireEvent.click(lockButton(1, 3));
      expect(lockButton(1, 0).getAttribute('aria-pressed')).toBe('true');
      expect(lockButton(1, 0).getAttribute('aria-label')).toBe(`解锁 ${before[0]}`);
      regenerate(1);
      const after = plans()[1]!;
      expect([after[0], after[3]]).toEqual([before[0], before[3]]);
      for (const i of [1, 2, 4]) expect(before).not.toContain(after[i]);
      // The other plans are left alone; the insertion sends the new colours.
      fireEvent.click(document.querySelector('[data-plan="1"] [data-insert]') as HTMLElement);
      expect(addinMessages()).toEqual([toAddinMessage.insertTheme(after as string[])]);
    });

    it('stay in place through a new extraction of the picture, and go with the picture', async () => {
      h.answer(EXTRACT_PATH, extracted(many));
      await mountPalettePage('/1');
      await drop(picture());
      await generate();
      const before = plans()[2]!;
      fireEvent.click(lockButton(2, 4));
      h.answer(EXTRACT_PATH, extracted(seven));
      await generate();
      expect(plans()[2]![4]).toBe(before[4]);
      expect(plans()[0]).toEqual(seven.slice(0, 5));
      fireEvent.click(document.querySelector('[data-picture] button') as HTMLElement);
      await drop(picture(100, 100, 'second.png'));
      await generate();
      expect(lockButton(2, 4).getAttribute('aria-pressed')).toBe('false');
    });

    it('a candidate with every colour locked cannot be drawn again', async () => {
      h.answer(EXTRACT_PATH, extracted(['#0052d9', '#f74c43']));
      await mountPalettePage('/1');
      await drop(picture());
      await generate();
      fireEvent.click(lockButton(0, 0));
      fireEvent.click(lockButton(0, 1));
      expect((document.querySelector('[data-plan="0"] [data-regenerate]') as HTMLButtonElement).disabled).toBe(true);
    });
  });

  it('with safe candidates preferred and none safe, says so and keeps the plan order', async () => {
    // Red and green side by side in every plan.
    h.answer(EXTRACT_PATH, extracted(['#d62728', '#2ca02c', '#1f77b4']));
    await mountPalettePage('/1');
    await drop(picture());
    await generate();
    fireEvent.click(screen.getByLabelText('色觉安全优先'));
    expect([...document.querySelectorAll('[data-plan]')].map((p) => p.getAttribute('data-plan'))).toEqual([
      '0',
      '1',
      '2',
      '3',
    ]);
    expect(screen.getByRole('status').textContent).toBe('这些方案都不是色觉安全的，保持原有顺序。');
    fireEvent.click(screen.getByLabelText('色觉安全优先'));
    expect(screen.getByRole('status').textContent).toBe('');
  });

  it('in Chinese shows no English of its own, before and after an extraction', async () => {
    await mountPalettePage('/1');
    expect(latinOnlyTexts()).toEqual([]);
    await drop(picture());
    await generate();
    // The picture's own file name aside.
    expect(latinOnlyTexts(['cells.png'])).toEqual([]);
  });

  describe('in English', () => {
    afterEach(async () => {
      await act(() => i18n.changeLanguage('zh'));
    });

    it('shows no Chinese, before and after an extraction, and explains a refusal in English', async () => {
      await act(() => i18n.changeLanguage('en'));
      await mountPalettePage('/1');
      expect(hanTexts()).toEqual([]);
      expect(readableTexts()).toContain('Upload the picture you want to take colours from');
      await drop(new File(['GIF89a'], 'anim.gif', { type: 'image/gif' }));
      expect(notices('error')).toEqual(['File anim.gif was rejected.\nReason: This type of file is not accepted']);
      await drop(picture());
      await generate('Generate');
      expect(plans()).toHaveLength(4);
      expect(hanTexts()).toEqual([]);
    });
  });
});
