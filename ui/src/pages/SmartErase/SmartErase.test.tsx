// The smart-erase page over a fake host and fake add-in sockets. The Konva
// canvas and the browser's picture decoding do not exist in jsdom: both are
// replaced by small stand-ins that keep their contracts (a stroke per click,
// a mask per erase; a size per picture).

import { act, cleanup, fireEvent, screen, waitFor } from '@testing-library/react';
import { forwardRef, useImperativeHandle } from 'react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { PAGE_GREETING } from '../../addin/wire';
import { base64ToBytes, FakeHost, HostError, setHostBackend, type HttpRequest, type HttpResponse } from '../../host';
import { defaultStore } from '../../stores';
import { FakeWebSocket } from '../../test/fakeWebSocket';
import { renderRoute } from '../../test/renderRoute';
import { hanTexts, latinOnlyTexts, readableTexts } from '../../test/screenText';
import i18n from '../../i18n';
import type { EraseCanvasHandle, EraseCanvasProps } from './EraseCanvas';

const SIZES: Record<string, { width: number; height: number }> = {};

vi.mock('./picture', () => ({
  readPictureFile: vi.fn(async (file: File) => `data:${file.type};base64,${btoa(file.name)}`),
  decodePicture: vi.fn(async (url: string) => {
    if (url.includes('QlJPS0VO')) throw new Error('not a picture'); // "BROKEN"
    return { ...(SIZES[url] ?? { width: 240, height: 180 }), display: document.createElement('canvas') };
  }),
  // A JPEG comes back as a PNG of its own letters: enough to see which picture was encoded.
  losslessPng: vi.fn(async (url: string) =>
    url.startsWith('data:image/png') ? url : `data:image/png;base64,iVBORw0KGgoA${btoa(url.slice(-3))}`,
  ),
}));

let masks = 0;
vi.mock('./EraseCanvas', () => ({
  EraseCanvas: forwardRef<EraseCanvasHandle, EraseCanvasProps>(function FakeCanvas(props, ref) {
    useImperativeHandle(ref, () => ({
      exportMask: () => ({ png: `data:image/png;base64,MASK${++masks}`, marked: props.marks.length > 0 }),
      exportSmallCopy: () => 'data:image/jpeg;base64,/9j/AAEC',
    }));
    return (
      <div
        data-canvas={`${props.size.width}x${props.size.height}`}
        data-strokes={props.marks.length}
        data-mode={props.mode}
        data-comparing={props.compare ? '1' : '0'}
      >
        <button
          type="button"
          id="fake-paint"
          onClick={() =>
            props.onMark(
              props.mode === 'brush' ? { points: [1, 1, 5, 5], radius: props.radius } : { polygon: [1, 1, 9, 1, 5, 9] },
            )
          }
        >
          paint
        </button>
      </div>
    );
  }),
}));

const BASE = 'http://acc.test/account';
const ERASE = `${BASE}/profiles/call_ai_erase_api`;
let fake: FakeHost;
let replies: ((req: HttpRequest) => HttpResponse | Promise<HttpResponse>)[];
let eraseRequests: { image: string; mask: string; headers: Record<string, string> }[];

const envelope = (data: unknown, status = 200): HttpResponse => ({
  status,
  headers: {},
  body: JSON.stringify({ code: 0, message: '', data }),
});
const erased = (image: string) => () => envelope({ state: 1, state_detail: '', image });

// Load the page's code once up front, so the first render does not wait for it.
beforeAll(async () => {
  await import('./SmartErase');
});

beforeEach(() => {
  FakeWebSocket.reset();
  vi.stubGlobal('WebSocket', FakeWebSocket);
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
  masks = 0;
  defaultStore.token = 'tok-1001';
  fake = new FakeHost({ config: { accountBase: BASE } });
  replies = [];
  eraseRequests = [];
  fake.handle('http.fetch', (req) => {
    if (req.url !== ERASE) return envelope({});
    const json = (req.body as { json: { image: string; mask: string } }).json;
    eraseRequests.push({ ...json, headers: req.headers });
    const next = replies.shift();
    if (!next) throw new HostError('no reply queued', 'http.fetch');
    return next(req);
  });
  // The title bar puts the stored token into the profile store at mount.
  fake.store.set('token', 'tok-1001');
  setHostBackend(fake);
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  setHostBackend(null);
  defaultStore.token = '';
});

async function settle(rounds = 20): Promise<void> {
  await act(async () => {
    for (let i = 0; i < rounds; i++) await Promise.resolve();
  });
}

async function mount(): Promise<void> {
  await renderRoute('/a1');
  await settle();
  act(() => {
    for (const socket of FakeWebSocket.instances) socket.open();
  });
}

/** What the page's sockets sent the add-in, greetings left out. */
const toAddin = (): string[] => FakeWebSocket.instances.flatMap((s) => s.sent).filter((m) => m !== PAGE_GREETING);
const fromAddin = (text: string): void =>
  act(() => {
    for (const socket of FakeWebSocket.instances) socket.receive(text);
  });

const page = () => document.querySelector('[data-page="SmartErase"]')!;
const history = () => Number(page().getAttribute('data-history'));
const canvas = () => document.querySelector('[data-canvas]');
const strokes = () => Number(canvas()?.getAttribute('data-strokes'));
const notice = () => document.getElementById('erase-notice')?.textContent ?? null;

async function click(id: string): Promise<void> {
  fireEvent.click(document.getElementById(id)!);
  await settle();
}

async function loadShape(path = '/sim/shape-1.png'): Promise<void> {
  fake.files.set(path, new Uint8Array([0x89, 0x50, 0x4e, 0x47]));
  await click('erase-use-shape');
  expect(toAddin()).toContain('01');
  fromAddin('0' + path);
  await settle();
}

describe('smart erase page', () => {
  it('opens empty, sized 850 x 692 and centred, with the drop zone and the shape button', async () => {
    await mount();
    expect(fake.window).toMatchObject({ width: 850, height: 692, centered: 1 });
    expect(history()).toBe(0);
    expect(screen.getByText('选择本地图片')).toBeTruthy();
    expect(screen.getByText('请上传你想擦除内容的图片')).toBeTruthy();
    expect(document.getElementById('erase-use-shape')).toBeTruthy();
    expect(FakeWebSocket.instances.some((s) => s.sent[0] === PAGE_GREETING)).toBe(true);
  });

  it('loads the selected shape, erases three times on the latest result each time, and keeps the history', async () => {
    await mount();
    await loadShape();
    expect(canvas()?.getAttribute('data-canvas')).toBe('560x420');
    expect(history()).toBe(1);

    const shapeUrl = `data:image/png;base64,${btoa('tmp.png')}`;
    SIZES[`data:image/png;base64,iVBORw0KR2`] = { width: 1200, height: 800 };
    replies.push(erased('iVBORw0KR1'), erased('iVBORw0KR2'), erased('/9j/4AAQR3'));
    for (let i = 0; i < 3; i++) {
      await click('fake-paint');
      await click('erase-run');
    }
    expect(eraseRequests.map((r) => [r.image, r.mask])).toEqual([
      [shapeUrl.split(',')[1], 'MASK1'],
      ['iVBORw0KR1', 'MASK2'],
      ['iVBORw0KR2', 'MASK3'],
    ]);
    expect(eraseRequests[0]!.headers).toEqual({ 'Content-Type': 'application/json', Authorization: 'Token tok-1001' });
    expect(history()).toBe(4);
    expect(notice()).toBe('图片擦除成功。');
    // Strokes are cleared after each reply; redo brings the last mask back.
    expect(strokes()).toBe(0);
    await click('erase-redo');
    expect(strokes()).toBe(1);
  });

  it('follows the canvas size of each result', async () => {
    await mount();
    await loadShape();
    SIZES['data:image/png;base64,iVBORw0KTall'] = { width: 800, height: 1200 };
    replies.push(erased('iVBORw0KTall'));
    await click('fake-paint');
    await click('erase-run');
    expect(canvas()?.getAttribute('data-canvas')).toBe('374x560');
  });

  it.each([
    [413, '图片过大，请上传较小的图片。'],
    [400, '请求有误，请重试。'],
    [401, '您尚未登录或登录已过期，请重新登录。'],
    [429, '请求过于频繁，请稍后再试。'],
    [500, '服务器内部错误，请稍后再试。'],
  ])('status %i: notice, picture and history unchanged, strokes cleared but redoable', async (status, text) => {
    await mount();
    await loadShape();
    await click('fake-paint');
    await click('fake-paint');
    replies.push(() => envelope({ state: 1, image: 'iVBOR' }, status));
    await click('erase-run');
    expect(notice()).toBe(text);
    expect(history()).toBe(1);
    expect(strokes()).toBe(0);
    await click('erase-redo');
    expect(strokes()).toBe(2);
  });

  it("shows the service's words when it declines, and a network error for an unreadable result", async () => {
    await mount();
    await loadShape();
    replies.push(() => envelope({ state: 0, state_detail: '没有可擦除的区域。', image: '' }));
    await click('fake-paint');
    await click('erase-run');
    expect(notice()).toBe('没有可擦除的区域。');
    replies.push(erased('QlJPS0VO')); // decodes to no picture
    await click('fake-paint');
    await click('erase-run');
    expect(notice()).toBe('网络错误，请重试。');
    expect(history()).toBe(1);
  });

  it('keeps picture, history and strokes when no reply comes', async () => {
    await mount();
    await loadShape();
    await click('fake-paint');
    replies.push(() => {
      throw new HostError('connection refused', 'http.fetch');
    });
    await click('erase-run');
    expect(notice()).toBe('网络错误，请重试。');
    expect(history()).toBe(1);
    expect(strokes()).toBe(1);
    expect(page().getAttribute('data-busy')).toBe('0');
  });

  it.each([
    ['keeps the erase result', 'erase-keep-picture', 2, '图片擦除成功。'],
    ['opens the new picture', 'erase-open-waiting', 1, '图片擦除成功。'],
  ])(
    'holds a slide picture that arrives during an erase, shows the result, then asks and %s',
    async (_what, choice, historyAfter, shownNotice) => {
      await mount();
      await loadShape();
      await click('fake-paint');
      let answer: (r: HttpResponse) => void = () => undefined;
      replies.push(() => new Promise<HttpResponse>((resolve) => (answer = resolve)));
      await click('erase-run');
      expect(page().getAttribute('data-busy')).toBe('1');
      fake.files.set('/sim/other.png', new Uint8Array([0x89, 0x50, 0x4e, 0x47]));
      fromAddin('0/sim/other.png');
      await settle();
      // Nothing is replaced and nothing is asked while the erase runs.
      expect(history()).toBe(1);
      expect(screen.queryByRole('dialog')).toBeNull();

      answer(erased('iVBORw0KR1')());
      await settle();
      expect(history()).toBe(2);
      expect(notice()).toBe(shownNotice);
      expect(screen.getByRole('dialog').textContent).toContain('擦除期间收到了幻灯片中的图片。');
      await click(choice);
      await settle();
      expect(history()).toBe(historyAfter);
      await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    },
  );

  it('times out after 20 seconds with the busy overlay up until then', async () => {
    await mount();
    await loadShape();
    await click('fake-paint');
    vi.useFakeTimers();
    replies.push(() => new Promise<HttpResponse>(() => {}));
    fireEvent.click(document.getElementById('erase-run')!);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(19_000);
    });
    expect(page().getAttribute('data-busy')).toBe('1');
    await act(async () => {
      await vi.advanceTimersByTimeAsync(1_000);
    });
    expect(page().getAttribute('data-busy')).toBe('0');
    expect(notice()).toBe('网络错误，请重试。');
  });

  it.each([
    ['a PNG', 'shot.png', 'image/png', [0x89, 0x50, 0x4e, 0x47], 'PNG', 'png'],
    ['a JPEG', 'photo.jpeg', 'image/jpeg', [0xff, 0xd8, 0xff, 0xe0], 'JPEG', 'jpg'],
  ])(
    '"下载原图" saves %s as it was loaded, named after its format, and has the add-in insert it',
    async (_what, name, type, bytes, filter, ext) => {
      const { readPictureFile } = await import('./picture');
      vi.mocked(readPictureFile).mockImplementationOnce(
        async () => `data:${type};base64,${btoa(String.fromCharCode(...bytes))}`,
      );
      await mount();
      const input = document.getElementById('erase-file-input') as HTMLInputElement;
      fireEvent.change(input, { target: { files: [new File([new Uint8Array(bytes)], name, { type })] } });
      await vi.waitFor(() => expect(history()).toBe(1));
      replies.push(erased('iVBORw0KGgoAAAAN'));
      await click('fake-paint');
      await click('erase-run');
      expect(history()).toBe(2);
      const stem = name.split('.')[0]!;
      fake.handle('dialog.save', () => `/out/${stem}.${ext}`);
      await click('erase-save-original');
      expect(fake.callsTo('dialog.save')).toEqual([
        { title: '保存图片', defaultPath: `${stem}.${ext}`, filters: [{ name: filter, extensions: [ext] }] },
      ]);
      expect(fake.files.get(`/out/${stem}.${ext}`)).toEqual(new Uint8Array(bytes));
      expect(notice()).toBe(`图片已保存在: /out/${stem}.${ext}`);
      expect(toAddin()).toContain(`0h/out/${stem}.${ext}`);
    },
  );

  it.each([
    ['a PNG result as it came', 'iVBORw0KGgoAAAAN', 'iVBORw0KGgoAAAAN'],
    ['a JPEG result encoded again as PNG', '/9j/4AAQR3', `iVBORw0KGgoA${btoa('QR3')}`],
  ])('saves %s as the lossless full-size PNG', async (_what, result, saved) => {
    await mount();
    await loadShape();
    replies.push(erased(result));
    await click('fake-paint');
    await click('erase-run');
    fake.handle('dialog.save', () => '/out/result.png');
    await click('erase-save-png');
    await vi.waitFor(() => expect(fake.files.get('/out/result.png')).toEqual(base64ToBytes(saved)));
    expect(fake.callsTo('dialog.save')).toEqual([
      { title: '保存图片', defaultPath: 'tmp.png', filters: [{ name: 'PNG', extensions: ['png'] }] },
    ]);
    expect(toAddin()).toContain('0h/out/result.png');
  });

  it('saves the small JPEG copy of the canvas the same way', async () => {
    await mount();
    await loadShape();
    fake.handle('dialog.save', () => '/out/small.jpg');
    await click('erase-save-small');
    expect(fake.files.get('/out/small.jpg')).toEqual(base64ToBytes('/9j/AAEC'));
    expect(toAddin()).toContain('0h/out/small.jpg');
  });

  it('does nothing when the save dialog is cancelled, and asks for a picture first when there is none', async () => {
    await mount();
    await click('erase-save-original');
    expect(notice()).toBe('请先上传图片。');
    await click('erase-save-small');
    expect(notice()).toBe('请先上传图片。');
    expect(fake.callsTo('dialog.save')).toEqual([]);
    await click('erase-run');
    expect(eraseRequests).toEqual([]);

    await loadShape();
    await click('erase-save-original');
    expect(fake.callsTo('dialog.save')).toHaveLength(1);
    expect(fake.callsTo('fs.writeFile')).toEqual([]);
    expect(toAddin().filter((m) => m.startsWith('0h'))).toEqual([]);
  });

  it('starts a new history after the trash button', async () => {
    await mount();
    await loadShape();
    replies.push(erased('iVBORw0KR1'));
    await click('fake-paint');
    await click('erase-run');
    expect(history()).toBe(2);
    await click('erase-remove');
    expect(history()).toBe(0);
    expect(canvas()).toBeNull();
    await loadShape('/sim/shape-2.png');
    expect(history()).toBe(1);
    replies.push(erased('iVBORw0KR9'));
    await click('fake-paint');
    await click('erase-run');
    expect(eraseRequests[1]!.image).toBe(btoa('tmp.png'));
  });

  it('logs a shape picture it cannot read and stays empty', async () => {
    await mount();
    fromAddin('0/sim/missing.png');
    await settle();
    expect(fake.logs.filter((l) => l.startsWith('[smart-erase]'))).toEqual([
      '[smart-erase] no such file: /sim/missing.png',
    ]);
    expect(history()).toBe(0);
  });

  it('rejects a file of the wrong type with the reason in the page language, for 3 seconds', async () => {
    await mount();
    const input = document.getElementById('erase-file-input') as HTMLInputElement;
    fireEvent.change(input, { target: { files: [new File(['x'], 'notes.txt', { type: 'text/plain' })] } });
    await vi.waitFor(() => expect(notice()).toBe('文件 notes.txt 被拒绝。\n原因： 不支持此类型的文件'));
    expect(history()).toBe(0);
  });

  it('undoes and redoes with Ctrl+Z and Ctrl+Shift+Z', async () => {
    await mount();
    await loadShape();
    await click('fake-paint');
    await click('fake-paint');
    fireEvent.keyDown(window, { key: 'z', ctrlKey: true });
    await settle();
    expect(strokes()).toBe(1);
    fireEvent.keyDown(window, { key: 'Z', ctrlKey: true, shiftKey: true });
    await settle();
    expect(strokes()).toBe(2);
  });

  it('undoes an erase back to the picture before it, and the next erase works on that picture', async () => {
    await mount();
    await loadShape();
    replies.push(erased('iVBORw0KR1'), erased('iVBORw0KR2'));
    await click('fake-paint');
    await click('erase-run');
    await click('fake-paint');
    await click('erase-run');
    expect(history()).toBe(3);
    // Back over the second erase: the first result, with the marks that were sent.
    await click('erase-undo');
    expect([history(), strokes()]).toEqual([2, 1]);
    await click('erase-undo');
    await click('erase-undo');
    expect([history(), strokes()]).toEqual([1, 1]);
    // Forward again, and back to the first result to erase from there.
    await click('erase-redo');
    expect(history()).toBe(2);
    await click('erase-undo');
    replies.push(erased('iVBORw0KR3'));
    await click('erase-run');
    expect(eraseRequests.map((r) => r.image)).toEqual([btoa('tmp.png'), 'iVBORw0KR1', btoa('tmp.png')]);
    expect(history()).toBe(2);
    fireEvent.keyDown(window, { key: 'z', ctrlKey: true });
    await settle();
    expect(history()).toBe(1);
  });

  it('sends no erase with nothing marked and says why', async () => {
    await mount();
    await loadShape();
    await click('erase-run');
    expect(eraseRequests).toEqual([]);
    expect(notice()).toBe('请先标记要擦除的内容：用笔刷涂抹，或画出矩形或轮廓将其圈住。');
    expect(page().getAttribute('data-busy')).toBe('0');
  });

  it('marks with a rectangle or a lasso as chosen, and the marks go with the erase', async () => {
    await mount();
    await loadShape();
    expect(canvas()?.getAttribute('data-mode')).toBe('brush');
    await click('erase-mode-lasso');
    expect(canvas()?.getAttribute('data-mode')).toBe('lasso');
    expect(document.getElementById('erase-mode-lasso')?.getAttribute('aria-pressed')).toBe('true');
    await click('fake-paint');
    await click('erase-mode-rect');
    expect(canvas()?.getAttribute('data-mode')).toBe('rect');
    await click('fake-paint');
    expect(strokes()).toBe(2);
    replies.push(erased('iVBORw0KR1'));
    await click('erase-run');
    expect(eraseRequests).toHaveLength(1);
  });

  it('shows the original while the compare button is on or C is held', async () => {
    await mount();
    await loadShape();
    replies.push(erased('iVBORw0KR1'));
    await click('fake-paint');
    await click('erase-run');
    const comparing = () => canvas()?.getAttribute('data-comparing');
    expect(comparing()).toBe('0');
    await click('erase-compare');
    expect(comparing()).toBe('1');
    await click('erase-compare');
    expect(comparing()).toBe('0');
    fireEvent.keyDown(window, { key: 'c' });
    await settle();
    expect(comparing()).toBe('1');
    fireEvent.keyUp(window, { key: 'c' });
    await settle();
    expect(comparing()).toBe('0');
  });

  it('says why a file is refused in the page language, not the drop zone words', async () => {
    await mount();
    const input = document.getElementById('erase-file-input') as HTMLInputElement;
    const big = new File([new Uint8Array(16 * 1024 * 1024)], 'huge.png', { type: 'image/png' });
    fireEvent.change(input, { target: { files: [big] } });
    await vi.waitFor(() => expect(notice()).toBe('文件 huge.png 被拒绝。\n原因： 文件大于 15 MB'));
  });

  it('in Chinese shows no English of its own, empty or with a picture', async () => {
    await mount();
    expect(latinOnlyTexts()).toEqual([]);
    await loadShape();
    await click('erase-run');
    // The canvas stand-in's own button aside.
    expect(latinOnlyTexts(['paint'])).toEqual([]);
  });

  describe('in English', () => {
    afterEach(async () => {
      await act(() => i18n.changeLanguage('zh'));
    });

    it('shows no Chinese, empty or with a picture, and the fixed texts in English', async () => {
      await act(() => i18n.changeLanguage('en'));
      await mount();
      expect(hanTexts()).toEqual([]);
      expect(readableTexts()).toEqual(
        expect.arrayContaining(['AI Erase', 'Upload the picture you want to erase parts of']),
      );
      await loadShape();
      await click('erase-run');
      expect(notice()).toBe('Mark what to remove first: paint over it, or draw a rectangle or an outline around it.');
      expect(hanTexts()).toEqual([]);
    });
  });
});
