import { act, cleanup, fireEvent, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  addinMessages,
  installMaterialEnvironment,
  json,
  MATERIAL_BASE,
  mountMaterialPage,
  settle,
  uninstallMaterialEnvironment,
  type MaterialHarness,
} from '../../test/materialHarness';
import { defaultStore } from '../../stores';

let h: MaterialHarness;
let alerts: string[];
let folders: { name: string; id: number }[];
let items: Record<number, { id: number; name: string; actual_paths: string[] }[]>;

/** A small personal space behind the harness's HTTP client. */
function playPersonalSpace(): void {
  folders = [
    { name: 'Cells', id: 11 },
    { name: 'Skin', id: 12 },
  ];
  items = {
    11: [
      {
        id: 101,
        name: 'Epithelium slide',
        actual_paths: [`${MATERIAL_BASE}/m/101/p.png`, `${MATERIAL_BASE}/m/101/f.pptx`],
      },
    ],
    12: [],
  };
  let seq = 50;
  const ok = (data: unknown, status = 200) => json({ code: 0, message: '', data }, status);
  h.on(
    'POST',
    (p) => p === '/space_personal/create_root/',
    () => ok({ id: 1 }),
  );
  h.on(
    'GET',
    (p) => p === '/space_personal/list_all_folders/',
    () => ok(folders),
  );
  h.on(
    'POST',
    (p) => p === '/space_personal/get_uploaded_file_storage_usage/',
    () => ok({ current_usage: 12.5, max_usage: 500 }),
  );
  h.on(
    'POST',
    (p) => p === '/space_personal/create_folder/',
    (r) => {
      const f = { name: (r.body as { name: string }).name, id: ++seq };
      folders.push(f);
      items[f.id] = [];
      return ok(f, 201);
    },
  );
  h.on(
    'GET',
    (p) => /^\/space_personal\/\d+\/list_items_of_folder\/$/.test(p),
    (r) => ok(items[Number(r.path.split('/')[2])] ?? []),
  );
  h.on(
    'PUT',
    (p) => /^\/space_personal\/\d+$/.test(p),
    () => ok({}),
  );
  h.on(
    'DELETE',
    (p) => /^\/space_personal\/\d+\/?$/.test(p),
    (r) => {
      const id = Number(r.path.split('/')[2]);
      folders = folders.filter((f) => f.id !== id);
      for (const k of Object.keys(items)) items[Number(k)] = items[Number(k)]!.filter((i) => i.id !== id);
      return { status: 204, headers: {}, body: '' };
    },
  );
}

beforeEach(() => {
  h = installMaterialEnvironment();
  alerts = [];
  vi.spyOn(window, 'alert').mockImplementation((text?: unknown) => void alerts.push(String(text)));
  playPersonalSpace();
});
afterEach(() => {
  cleanup();
  uninstallMaterialEnvironment();
});

const space = () => h.paths('/space_personal/');
const folderNames = () => screen.queryAllByTestId('folder-name').map((e) => e.textContent);
const folderRow = (name: string) =>
  screen
    .getAllByTestId('folder-name')
    .find((e) => e.textContent === name)!
    .closest('[data-folder-id]') as HTMLElement;
const selectedFolder = () => document.querySelector('[data-folder-id].Mui-selected')?.textContent ?? null;
const itemIds = () =>
  [...document.querySelectorAll<HTMLElement>('[data-item-id]')].map((e) => Number(e.dataset.itemId));

async function nameFolder(text: string): Promise<void> {
  fireEvent.change(screen.getByTestId('folder-name-input'), { target: { value: text } });
  fireEvent.click(screen.getByTestId('folder-name-confirm'));
  await settle();
}

describe('personal space', { timeout: 20000 }, () => {
  it('requests nothing without a sign-in and shows 0 / 0 with the upload hint', async () => {
    await mountMaterialPage(h, '/6');
    expect(space()).toEqual([]);
    expect(screen.getByTestId('usage').textContent).toBe('空间用量：0 / 0MB');
    expect(document.querySelector('[data-state="empty"]')?.textContent).toContain('请选中slides页面并上传');
    expect(h.fake.window).toMatchObject({ width: 861, height: 465 });
  });

  it('loads root, usage and folders with the token, and shows the usage as sent', async () => {
    await mountMaterialPage(h, '/6', 'tok-1');
    expect(space().sort()).toEqual([
      'GET /space_personal/list_all_folders/',
      'POST /space_personal/create_root/',
      'POST /space_personal/get_uploaded_file_storage_usage/',
    ]);
    const listing = h.requests.find((r) => r.path === '/space_personal/list_all_folders/')!;
    expect(listing.headers).toEqual({ Authorization: 'Token tok-1' });
    expect(screen.getByTestId('usage').textContent).toBe('空间用量：12.5 / 500MB');
    expect(folderNames()).toEqual(['Cells', 'Skin']);
  });

  it.each([
    ['removed', ''],
    ['changed to another account', 'tok-2'],
  ])('forgets the folders, items and usage of the previous account when the token is %s', async (_what, next) => {
    await mountMaterialPage(h, '/6', 'tok-1');
    fireEvent.click(folderRow('Cells'));
    await settle();
    expect(itemIds()).toEqual([101]);
    // The next account has no folders yet, and its usage is not known until it answers.
    folders = [];
    h.on(
      'POST',
      (p) => p === '/space_personal/get_uploaded_file_storage_usage/',
      () => new Promise(() => undefined),
    );
    act(() => {
      defaultStore.SetToken(next);
    });
    await settle();
    expect(folderNames()).toEqual([]);
    expect(selectedFolder()).toBeNull();
    expect(itemIds()).toEqual([]);
    expect(screen.getByTestId('usage').textContent).toBe('空间用量：0 / 0MB');
  });

  it("lists the items of a chosen folder once, and inserts one over the card's own connection", async () => {
    await mountMaterialPage(h, '/6', 'tok-1');
    fireEvent.click(folderRow('Cells'));
    await settle();
    fireEvent.click(folderRow('Cells'));
    await settle();
    expect(space().filter((p) => p.includes('list_items_of_folder'))).toEqual([
      'GET /space_personal/11/list_items_of_folder/',
    ]);
    expect(itemIds()).toEqual([101]);
    const card = document.querySelector<HTMLElement>('[data-item-id="101"]')!;
    fireEvent.mouseEnter(card);
    expect(within(card).getByTestId('item-name').textContent).toBe('Epithelium slide');
    // The card connected on its own; the add-in accepts it.
    const { FakeWebSocket } = await import('../../test/fakeWebSocket');
    act(() =>
      FakeWebSocket.instances.filter((s) => s.readyState === FakeWebSocket.CONNECTING).forEach((s) => s.open()),
    );
    // The preview arrives: its natural size is what goes to the add-in.
    const img = card.querySelector('img')!;
    Object.defineProperty(img, 'naturalWidth', { value: 1280 });
    Object.defineProperty(img, 'naturalHeight', { value: 720 });
    act(() => void img.dispatchEvent(new Event('load')));
    const insert = within(card).getByTestId('item-insert');
    const sent = `07${MATERIAL_BASE}/m/101/f.pptx?width=1280&height=720`;
    // A double click: the second press finds the first waiting for the add-in's answer.
    fireEvent.click(insert);
    await settle();
    fireEvent.click(insert);
    await settle();
    expect(addinMessages()).toEqual([sent]);
    // Once the add-in has answered, the next press inserts again.
    act(() => h.fake.fire('confirm_download', ''));
    fireEvent.click(insert);
    await settle();
    expect(addinMessages()).toEqual([sent, sent]);
  });

  it.each([
    // typed, alert, name sent
    ['   ', '请输入新文件夹名称', null],
    ['  Cells  ', '该文件夹已存在', null],
    ['  New  ', null, '  New  '],
  ])('creates a folder named %j', async (typed, alert, sent) => {
    await mountMaterialPage(h, '/6', 'tok-1');
    fireEvent.click(screen.getByTestId('add-folder'));
    await nameFolder(typed);
    expect(alerts).toEqual(alert ? [alert] : []);
    const created = h.requests.filter((r) => r.path === '/space_personal/create_folder/').map((r) => r.body);
    expect(created).toEqual(sent === null ? [] : [{ name: sent, parent_id: 0 }]);
    if (sent !== null) {
      expect(folderNames()).toEqual(['Cells', 'Skin', sent]);
      expect(selectedFolder()).toBe(sent);
      expect(space()).toContain('GET /space_personal/51/list_items_of_folder/');
    }
  });

  it('a double Enter in the new name creates one folder and raises no alert', async () => {
    await mountMaterialPage(h, '/6', 'tok-1');
    fireEvent.click(screen.getByTestId('add-folder'));
    const input = screen.getByTestId('folder-name-input');
    fireEvent.change(input, { target: { value: 'Twice' } });
    // The second Enter reaches the form while it closes and the request is out.
    const form = screen.getByTestId('folder-name-form');
    fireEvent.submit(form);
    fireEvent.submit(form);
    await settle();
    expect(h.requests.filter((r) => r.path === '/space_personal/create_folder/')).toHaveLength(1);
    expect(alerts).toEqual([]);
    expect(folderNames()).toEqual(['Cells', 'Skin', 'Twice']);
  });

  it('renames through the context menu, refusing the unchanged name', async () => {
    await mountMaterialPage(h, '/6', 'tok-1');
    fireEvent.contextMenu(folderRow('Skin'), { clientX: 40, clientY: 200 });
    await settle();
    expect(selectedFolder()).toBe('Skin');
    fireEvent.click(screen.getByTestId('folder-rename'));
    await settle();
    expect((screen.getByTestId('folder-name-input') as HTMLInputElement).value).toBe('Skin');
    fireEvent.click(screen.getByTestId('folder-name-confirm'));
    await settle();
    expect(alerts).toEqual(['该文件夹已存在']);
    await nameFolder('Dermis');
    expect(h.requests.filter((r) => r.method === 'PUT').map((r) => [r.path, r.body])).toEqual([
      ['/space_personal/12', { name: 'Dermis' }],
    ]);
    expect(folderNames()).toEqual(['Cells', 'Dermis']);
    expect(selectedFolder()).toBe('Dermis');
  });

  it('deletes the selected folder after confirmation and empties the item area', async () => {
    await mountMaterialPage(h, '/6', 'tok-1');
    fireEvent.click(folderRow('Cells'));
    await settle();
    expect(itemIds()).toEqual([101]);
    fireEvent.contextMenu(folderRow('Cells'), { clientX: 40, clientY: 120 });
    await settle();
    fireEvent.click(screen.getByTestId('folder-delete'));
    await settle();
    expect(screen.getByTestId('folder-delete-dialog').textContent).toContain('确认删除该文件夹？');
    fireEvent.click(screen.getByTestId('folder-delete-confirm'));
    await settle();
    expect(space()).toContain('DELETE /space_personal/11/');
    expect(folderNames()).toEqual(['Skin']);
    expect(selectedFolder()).toBeNull();
    expect(itemIds()).toEqual([]);
    expect(document.querySelector('[data-state="empty"]')).not.toBeNull();
  });

  it('deletes the last item of a folder, shows the hint and asks for the usage again; a refusal keeps the dialog', async () => {
    await mountMaterialPage(h, '/6', 'tok-1');
    fireEvent.click(folderRow('Cells'));
    await settle();
    const card = document.querySelector<HTMLElement>('[data-item-id="101"]')!;
    h.on(
      'DELETE',
      (p) => p === '/space_personal/101',
      () => json({ code: 500, message: 'busy' }, 500),
    );
    fireEvent.click(within(card).getByTestId('item-delete'));
    fireEvent.click(screen.getByTestId('item-delete-confirm'));
    await settle();
    expect(itemIds()).toEqual([101]);
    expect(screen.getByTestId('item-delete-dialog')).toBeTruthy();

    h.on(
      'DELETE',
      (p) => p === '/space_personal/101',
      () => ({ status: 204, headers: {}, body: '' }),
    );
    h.on(
      'POST',
      (p) => p === '/space_personal/get_uploaded_file_storage_usage/',
      () => json({ code: 0, data: { current_usage: 10, max_usage: 999 } }),
    );
    fireEvent.click(screen.getByTestId('item-delete-confirm'));
    await settle();
    expect(itemIds()).toEqual([]);
    expect(document.querySelector('[data-state="empty"]')).not.toBeNull();
    // Only the current number is updated.
    expect(screen.getByTestId('usage').textContent).toBe('空间用量：10 / 500MB');
  });

  it('records searches in the shared history without filtering, and reports insertions with a closable notice', async () => {
    await mountMaterialPage(h, '/6', 'tok-1');
    const before = h.requests.length;
    fireEvent.change(screen.getByTestId('search-input'), { target: { value: 'skin' } });
    fireEvent.click(screen.getByTestId('refresh-button'));
    await settle();
    expect(JSON.parse(window.localStorage.getItem('searchHistory')!)).toEqual(['skin']);
    expect(h.requests.length).toBe(before);

    act(() => h.fake.fire('select_slide', ''));
    expect(screen.getByRole('alert').textContent).toBe('请选择一页幻灯片以继续下载。');
    fireEvent.click(within(screen.getByRole('alert')).getByRole('button'));
    await settle();
    act(() => h.fake.fire('confirm_download', ''));
    expect(screen.getByRole('alert').textContent).toBe('素材已插入幻灯片。');
  });

  it.each([
    ['confirm_download', 'Success', '素材已插入幻灯片。'],
    ['select_slide', 'Warning', '请选择一页幻灯片以继续下载。'],
    ['wait_previous_download', 'Warning', '上一个素材还在下载，请稍候。'],
  ])('"%s" on its own opens a %s notice', async (event, kind, text) => {
    await mountMaterialPage(h, '/6', 'tok-1');
    act(() => h.fake.fire(event, ''));
    const notice = screen.getByRole('alert');
    expect(notice.textContent).toBe(text);
    expect(notice.className).toContain(`MuiAlert-color${kind}`);
    expect(notice.className).not.toContain(`MuiAlert-color${kind === 'Success' ? 'Warning' : 'Success'}`);
  });

  it('moves to the slide upload page', async () => {
    await mountMaterialPage(h, '/6', 'tok-1');
    fireEvent.click(screen.getByTestId('to-upload'));
    await vi.waitFor(() => expect(document.querySelector('[data-frame="UploadImg"]')).not.toBeNull(), {
      timeout: 10000,
    });
  });
});
