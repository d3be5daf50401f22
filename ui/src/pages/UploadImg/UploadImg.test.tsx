import { act, cleanup, fireEvent, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  addinMessages,
  fromAddin,
  installMaterialEnvironment,
  json,
  mountMaterialPage,
  settle,
  uninstallMaterialEnvironment,
  type MaterialHarness,
} from '../../test/materialHarness';
import { HostError } from '../../host';
import { SLIDE_MEDIA_TYPE } from './uploadRules';

let h: MaterialHarness;
let alerts: string[];
let uploads: { path: string; body: { data_ppt: string; data_img: string; name: string } }[];
let free = { current_usage: 10, max_usage: 500 };

const SLIDE = new Uint8Array([0x50, 0x4b, 3, 4, 1, 2, 3]);
const PICTURE = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 9, 9]);

beforeEach(() => {
  h = installMaterialEnvironment();
  alerts = [];
  uploads = [];
  free = { current_usage: 10, max_usage: 500 };
  vi.spyOn(window, 'alert').mockImplementation((text?: unknown) => void alerts.push(String(text)));
  vi.spyOn(URL, 'createObjectURL').mockImplementation(() => 'blob:picture');
  vi.spyOn(URL, 'revokeObjectURL').mockImplementation(() => undefined);
  h.fake.files.set('C:\\tmp\\s1.pptx', SLIDE);
  h.fake.files.set('C:\\tmp\\s1.png', PICTURE);
  const ok = (data: unknown) => json({ code: 0, message: '', data });
  h.on(
    'POST',
    (p) => p === '/space_personal/create_root/',
    () => ok({ id: 1 }),
  );
  h.on(
    'GET',
    (p) => p === '/space_personal/list_all_folders/',
    () => ok([{ name: 'Cells', id: 11 }]),
  );
  h.on(
    'POST',
    (p) => p === '/space_personal/get_uploaded_file_storage_usage/',
    () => ok(free),
  );
  h.on(
    'POST',
    (p) => /^\/space_personal\/\d+\/upload_file\/$/.test(p),
    (r) => {
      uploads.push({ path: r.path, body: r.body as never });
      return json({ code: 0, data: { id: 7 } }, 201);
    },
  );
});
afterEach(() => {
  cleanup();
  uninstallMaterialEnvironment();
});

async function fetchSlide(answer: string): Promise<void> {
  fireEvent.click(screen.getByTestId('fetch-slide'));
  await settle();
  expect(addinMessages()).toContain('0f');
  fromAddin(answer);
  await settle();
}

async function fill(name: string, folder: string): Promise<void> {
  fireEvent.change(screen.getByTestId('slide-name'), { target: { value: name } });
  if (folder) {
    fireEvent.mouseDown(screen.getByRole('combobox'));
    fireEvent.click(await screen.findByRole('option', { name: folder }));
  }
  await settle();
}

async function confirm(): Promise<void> {
  fireEvent.click(screen.getByTestId('upload-confirm'));
  await settle();
}

const notice = (kind: string) => document.querySelector(`[data-upload-notice="${kind}"]`);

describe('slide upload page', { timeout: 20000 }, () => {
  it('fetches the slide from the add-in, shows its picture and uploads both into the chosen folder', async () => {
    await mountMaterialPage(h, '/7', 'tok-1');
    expect(h.fake.window).toMatchObject({ width: 720, height: 480, alwaysOnTop: true });
    await fetchSlide('0C:\\tmp\\s1.pptx!C:\\tmp\\s1.png');
    expect(screen.getByTestId('slide-picture')).toBeTruthy();
    await fill('上皮细胞', 'Cells');
    await confirm();
    expect(uploads).toEqual([
      {
        path: '/space_personal/11/upload_file/',
        body: {
          data_ppt: `data:${SLIDE_MEDIA_TYPE};base64,UEsDBAECAw==`,
          data_img: 'data:image/png;base64,iVBORwkJ',
          name: '上皮细胞',
        },
      },
    ]);
    const upload = h.requests.find((r) => r.path.endsWith('/upload_file/'))!;
    expect(upload.headers).toEqual({ Authorization: 'Token tok-1', 'Content-Type': 'application/json' });
    expect(notice('success')?.textContent).toBe('上传成功');
    expect(alerts).toEqual([]);
  });

  it.each([
    // answer, alert on confirm
    ['0C:\\tmp\\s1.pptx', '请先上传幻灯片'],
    ['0C:\\tmp\\s1.ppt!C:\\tmp\\s1.png', '请先上传幻灯片'],
  ])('ignores the answer %j for the slide file', async (answer, alert) => {
    await mountMaterialPage(h, '/7', 'tok-1');
    await fetchSlide(answer);
    await fill('name', 'Cells');
    await confirm();
    expect(alerts).toEqual([alert]);
    expect(uploads).toEqual([]);
  });

  it.each([
    ['', 'Cells', '请先输入幻灯片名称'],
    ['a'.repeat(21), 'Cells', '幻灯片名称过长'],
    ['name', '', '请先选择上传文件夹'],
  ])('refuses the name %j in folder %j', async (name, folder, alert) => {
    await mountMaterialPage(h, '/7', 'tok-1');
    await fetchSlide('0C:\\tmp\\s1.pptx!C:\\tmp\\s1.png');
    await fill(name, folder);
    await confirm();
    expect(alerts).toEqual([alert]);
    expect(uploads).toEqual([]);
  });

  it('checks the free space before the form, and reports a refused upload', async () => {
    h.fake.files.set('C:\\tmp\\big.pptx', new Uint8Array(1_700_000));
    free = { current_usage: 498.5, max_usage: 500 };
    await mountMaterialPage(h, '/7', 'tok-1');
    await fetchSlide('0C:\\tmp\\big.pptx!C:\\tmp\\none.jpg');
    // No picture: the answer's image is not a PNG.
    expect(screen.queryByTestId('slide-picture')).toBeNull();
    await confirm();
    expect(notice('upload')).not.toBeNull();
    expect(alerts).toEqual([]);

    free = { current_usage: 0, max_usage: 500 };
    h.on(
      'POST',
      (p) => p.endsWith('/upload_file/'),
      () => json({ code: 413, message: 'too big' }, 413),
    );
    act(() => {
      fireEvent.click(notice('upload')!);
    });
    await fill('big', 'Cells');
    await confirm();
    expect(notice('upload')).not.toBeNull();
    expect(notice('success')).toBeNull();
  });

  it('shows how far the upload got, cancels it, and sends it again without fetching the slide again', async () => {
    let release: ((e: Error) => void) | undefined;
    h.on(
      'POST',
      (p) => p.endsWith('/upload_file/'),
      () => new Promise((_, reject) => (release = reject)),
    );
    h.fake.handle('http.progress', () => ({ sent: 1048576, total: 2097152 }));
    h.fake.handle('http.abort', () => {
      release?.(new HostError('request cancelled', 'http.fetch'));
      return true;
    });
    await mountMaterialPage(h, '/7', 'tok-1');
    await fetchSlide('0C:\\tmp\\s1.pptx!C:\\tmp\\s1.png');
    await fill('上皮细胞', 'Cells');
    await confirm();
    const sent = h.requests.find((r) => r.path.endsWith('/upload_file/'))!;
    const id = (h.fake.callsTo('http.fetch').at(-1) as { progressId?: string }).progressId;
    expect(id).toBeTruthy();
    expect(sent).toBeTruthy();
    await vi.waitFor(() => expect(screen.getByTestId('upload-progress-text').textContent).toBe('1.00 / 2.00 MB'));
    fireEvent.click(screen.getByTestId('upload-cancel'));
    await settle();
    expect(h.fake.callsTo('http.abort')).toEqual([{ progressId: id }]);
    await vi.waitFor(() => expect(screen.getByTestId('busy-overlay').getAttribute('data-open')).toBe('false'));
    expect(notice('upload')).toBeNull();
    expect(screen.getByRole('alert').textContent).toBe('已取消上传');

    h.on(
      'POST',
      (p) => p.endsWith('/upload_file/'),
      () => json({ code: 0, data: { id: 8 } }, 201),
    );
    await confirm();
    await vi.waitFor(() => expect(notice('success')).not.toBeNull());
    expect(h.requests.filter((r) => r.path.endsWith('/upload_file/'))).toHaveLength(2);
  });

  it.each([
    ['neither file', '0C:\\gone\\x.pptx!C:\\gone\\x.png'],
    // The picture shows, and the slide file cannot be read: the notice must not hide with the empty box.
    ['the slide file only', '0C:\\gone\\x.pptx!C:\\tmp\\s1.png'],
  ])('shows the network error where the user sees it when %s can be read', async (_what, answer) => {
    await mountMaterialPage(h, '/7', 'tok-1');
    await fetchSlide(answer);
    expect(notice('network')).not.toBeNull();
  });
});
