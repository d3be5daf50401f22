import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { MemoryRouter } from 'react-router';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeHost, HostError, setHostBackend } from '../../host';
import i18n from '../../i18n';
import { addinMessages, settle } from '../../test/accountHarness';
import { FakeWebSocket } from '../../test/fakeWebSocket';
import { AppRoutes } from '../../App';
import { renderRoute } from '../../test/renderRoute';

let fake: FakeHost;

// The page's code arrives once; later renders find it loaded.
beforeAll(async () => {
  await import('./Setting');
});

beforeEach(() => {
  FakeWebSocket.reset();
  vi.stubGlobal('WebSocket', FakeWebSocket);
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
  fake = new FakeHost({ label: 'secondary' });
  setHostBackend(fake);
});

afterEach(async () => {
  cleanup();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  setHostBackend(null);
  await i18n.changeLanguage('zh');
});

async function mountSetting(store: Record<string, string> = {}): Promise<void> {
  for (const [key, value] of Object.entries(store)) fake.store.set(key, value);
  await renderRoute('/setting');
  await settle();
  act(() => {
    for (const socket of FakeWebSocket.instances) socket.open();
  });
  await settle(30);
}

const input = (id: string) => document.getElementById(id) as HTMLInputElement;
const checked = (ids: string[]) => ids.map((id) => (input(id).checked ? '1' : '0')).join('');
const quickIds = [0, 1, 2, 3, 4, 5, 6].map((i) => `quick-${i}`);

async function click(id: string): Promise<void> {
  fireEvent.click(input(id));
  await settle(30);
}

async function openGeneral(): Promise<void> {
  fireEvent.click(document.getElementById('tab-general') as HTMLElement);
  await settle(30);
}

/** What the page sent since the last call. */
let seen = 0;
function newMessages(): string[] {
  const all = addinMessages();
  const fresh = all.slice(seen);
  seen = all.length;
  return fresh;
}
beforeEach(() => {
  seen = 0;
});

describe('settings page, function tab', { timeout: 30_000 }, () => {
  it('shows the stored choice, writes it back and tells the add-in once, in order', async () => {
    await mountSetting({ tools: '011010', quickTools: '0000000' });
    expect(fake.window).toMatchObject({ width: 556, height: 446, centered: 1 });
    expect(checked(['tool-0', 'tool-1', 'tool-2', 'tool-3', 'tool-5'])).toBe('01100');
    expect(checked(quickIds)).toBe('0000000');
    expect(checked(['switch-color', 'switch-select', 'switch-quick'])).toBe('110');
    expect(newMessages()).toEqual(['0b011010', '0d0000000', '09']);
    expect(fake.callsTo('set_store')).toEqual([
      { key: 'tools', value: '011010' },
      { key: 'quickTools', value: '0000000' },
    ]);
  });

  it('turning the colour tools off sends "00" first, and the switch stays off until a box is ticked', async () => {
    await mountSetting();
    newMessages();
    await click('switch-color');
    expect(newMessages()).toEqual(['0b001111', '0d1111111', '09']);
    expect(fake.store.get('tools')).toBe('001111');
    expect(input('switch-color').checked).toBe(false);
    await click('tool-1');
    expect(newMessages()).toEqual(['0b011111', '0d1111111', '09']);
    expect(input('switch-color').checked).toBe(true);
  });

  it('unticking all seven quick tools turns position 4 off; ticking one turns it back on', async () => {
    await mountSetting({ quickTools: '0000011' });
    newMessages();
    await click('quick-5');
    expect(newMessages()).toEqual(['0b111111', '0d0000001', '09']);
    await click('quick-6');
    expect(newMessages()).toEqual(['0b111101', '0d0000000', '09']);
    expect(input('switch-quick').checked).toBe(false);
    expect([fake.store.get('tools'), fake.store.get('quickTools')]).toEqual(['111101', '0000000']);
    await click('quick-3');
    expect(newMessages()).toEqual(['0b111111', '0d0001000', '09']);
  });

  it('with "wps" hides the floating tools box but keeps sending position 5', async () => {
    await mountSetting({ app_type: 'wps', tools: '111110' });
    expect(document.getElementById('tool-5')).toBeNull();
    expect(screen.queryByText('浮动工具')).toBeNull();
    newMessages();
    await click('switch-select');
    expect(newMessages()).toEqual(['0b110010', '0d1111111', '09']);
  });

  it('with "impress" hides the floating tools box and the quick tools column, and still sends both strings', async () => {
    await mountSetting({ app_type: 'impress', tools: '111111', quickTools: '1010101' });
    expect(document.getElementById('tool-5')).toBeNull();
    expect(document.getElementById('switch-quick')).toBeNull();
    expect(document.getElementById('quick-0')).toBeNull();
    expect(screen.queryByText('快捷工具')).toBeNull();
    newMessages();
    await click('switch-color');
    expect(newMessages()).toEqual(['0b001111', '0d1010101', '09']);
  });

  it('follows a change stored by another window without sending anything', async () => {
    await mountSetting();
    newMessages();
    act(() => fake.fire('get-store', { key: 'quickTools', value: '1010101' }));
    await settle();
    expect(checked(quickIds)).toBe('1010101');
    expect(newMessages()).toEqual([]);
  });

  it('starts with every tool on when the store cannot be read', async () => {
    fake.handle('get_store', () => {
      throw new HostError('store unavailable', 'get_store');
    });
    await mountSetting({ tools: '000000' });
    expect(checked(['tool-0', 'tool-1', 'tool-2', 'tool-3', 'tool-5', ...quickIds])).toBe('111111111111');
    await openGeneral();
    expect(input('cache-folder').value).toBe('未设置');
    expect(input('language-zh').checked).toBe(true);
  });
});

describe('settings page, a later visit in the same window', { timeout: 30_000 }, () => {
  // The page's code is loaded by now: the page draws in the render itself.
  const visitAgain = () =>
    render(
      <QueryClientProvider client={new QueryClient()}>
        <MemoryRouter initialEntries={['/setting']}>
          <AppRoutes />
        </MemoryRouter>
      </QueryClientProvider>,
    );
  const toolIds = ['tool-0', 'tool-1', 'tool-2', 'tool-3', 'tool-5'];

  it('shows the choice the window knew from the first render; what the read answers is shown, written back and told', async () => {
    await mountSetting({ tools: '011010', quickTools: '0000000' });
    cleanup();
    // Changed without the window hearing of it: the read tells.
    fake.store.set('tools', '110010');
    const from = fake.callsTo('set_store').length;
    newMessages();
    visitAgain();
    expect(document.querySelector('[data-page-loading]')).toBeNull();
    expect(checked(toolIds)).toBe('01100');
    expect(checked(quickIds)).toBe('0000000');
    await settle();
    act(() => {
      for (const socket of FakeWebSocket.instances) socket.open();
    });
    await settle(30);
    expect(checked(toolIds)).toBe('11000');
    expect(fake.callsTo('set_store').slice(from)).toEqual([
      { key: 'tools', value: '110010' },
      { key: 'quickTools', value: '0000000' },
    ]);
    expect(newMessages().filter((m) => m.startsWith('0b') || m.startsWith('0d'))).toEqual(['0b110010', '0d0000000']);
  });

  it('after the login status was cleared, waits for the read instead of showing the removed choice', async () => {
    await mountSetting({ tools: '001111', quickTools: '0000000', token: 'tok-1' });
    await openGeneral();
    await click('clear-login');
    cleanup();
    visitAgain();
    expect(document.getElementById('switch-color')).toBeNull();
    await settle(30);
    expect(checked(toolIds)).toBe('11111');
    expect(checked(quickIds)).toBe('1111111');
  });
});

describe('settings page, general tab', { timeout: 30_000 }, () => {
  it('applies the stored language to its window; choosing Chinese stores, emits and sends "0c1" then "09"', async () => {
    await mountSetting({ language: 'en' });
    expect(i18n.language).toBe('en');
    expect(fake.emitted).toEqual([]);
    await openGeneral();
    expect(input('language-en').checked).toBe(true);
    newMessages();
    await click('language-zh');
    expect(fake.store.get('language')).toBe('zh');
    expect(fake.emitted).toEqual([{ event: 'changeLanguage', payload: JSON.stringify({ lng: 'zh' }) }]);
    expect(newMessages()).toEqual(['0c1', '09']);
    expect(input('language-zh').checked).toBe(true);
    // Chinese already on: a click chooses it again.
    await click('language-zh');
    expect(newMessages()).toEqual(['0c1', '09']);
  });

  it('offers both languages by name; choosing English stores, emits, sends "0c0" then "09" and redraws in English', async () => {
    await mountSetting();
    await openGeneral();
    const names = Array.from(document.querySelectorAll('[aria-label="语言/Language"] label'), (l) => l.textContent);
    expect(names).toEqual(['中文', 'English']);
    expect(input('language-en').disabled).toBe(false);
    expect(screen.queryByText('我们在将会下一版本推出这个功能')).toBeNull();
    newMessages();
    await click('language-en');
    expect(fake.store.get('language')).toBe('en');
    expect(fake.emitted).toEqual([{ event: 'changeLanguage', payload: JSON.stringify({ lng: 'en' }) }]);
    expect(newMessages()).toEqual(['0c0', '09']);
    // The event reaches every window, this one included (App applies it).
    await act(() => i18n.changeLanguage('en'));
    expect(input('language-en').checked).toBe(true);
    expect(document.getElementById('clear-cache')?.textContent).toBe('Clear cache');
    const namesAfter = Array.from(
      document.querySelectorAll('[aria-label="语言/Language"] label'),
      (l) => l.textContent,
    );
    expect(namesAfter).toEqual(['中文', 'English']);
  });

  it('chooses a cache folder; a cancelled chooser changes nothing', async () => {
    await mountSetting({ cache: '/data/old' });
    await openGeneral();
    expect(input('cache-folder').value).toBe('/data/old');
    fake.handle('dialog.open', () => null);
    await click('select-location');
    expect(fake.callsTo('dialog.open')).toEqual([{ directory: true, defaultPath: '/data/old' }]);
    expect(fake.store.get('cache')).toBe('/data/old');
    fake.handle('dialog.open', () => '/data/new');
    await click('select-location');
    expect(fake.store.get('cache')).toBe('/data/new');
    expect(input('cache-folder').value).toBe('/data/new');
  });

  it.each([
    [
      'zh',
      {
        message: '确定清除 /data/cache 中的全部缓存吗？',
        title: 'lumora - 警告',
        okLabel: '确认',
        cancelLabel: '取消',
      },
    ],
    [
      'en',
      {
        message: 'Do you want to clear all cache in /data/cache?',
        title: 'lumora-warning',
        okLabel: 'Confirm',
        cancelLabel: 'Cancel',
      },
    ],
  ])('asks in %s before clearing the cache, buttons included', async (language, texts) => {
    await mountSetting({ cache: '/data/cache', language });
    await openGeneral();
    await click('clear-cache');
    expect(fake.callsTo('dialog.confirm')).toEqual([{ ...texts, kind: 'warning' }]);
  });

  it('clears the cache only after the user confirms', async () => {
    await mountSetting({ cache: '/data/cache' });
    await openGeneral();
    await click('clear-cache');
    expect(fake.callsTo('dialog.confirm')).toHaveLength(1);
    expect(fake.callsTo('fs.removeDir')).toEqual([]);
    fake.handle('dialog.confirm', () => true);
    await click('clear-cache');
    const fileCalls = fake.calls
      .filter((c) => c.name.startsWith('fs.') && c.name !== 'fs.freeSpace')
      .map((c) => [c.name, c.args]);
    expect(fileCalls).toEqual([
      ['fs.removeDir', { path: '/data/cache', recursive: true }],
      ['fs.createDir', { path: '/data/cache', recursive: true }],
    ]);
  });

  it('shows the free space of the cache folder in the language of the page, anew after a clearing', async () => {
    fake.freeSpace = 12.34 * 1024 ** 3;
    await mountSetting({ cache: '/data/cache' });
    expect(fake.callsTo('fs.freeSpace')).toEqual([]); // only on the General tab
    await openGeneral();
    expect(document.getElementById('cache-free-space')?.textContent).toBe('可用空间：12.3 GB');
    expect(fake.callsTo('fs.freeSpace')).toEqual([{ path: '/data/cache' }]);

    fake.freeSpace = 512 * 1024 ** 2;
    fake.handle('dialog.confirm', () => true);
    await click('clear-cache');
    expect(document.getElementById('cache-free-space')?.textContent).toBe('可用空间：512 MB');

    await act(() => i18n.changeLanguage('en'));
    expect(document.getElementById('cache-free-space')?.textContent).toBe('Free space: 512 MB');

    fake.handle('dialog.open', () => '/mnt/other');
    fake.handle('fs.freeSpace', ({ path }) => {
      throw new HostError(`no volume holds ${path}`, 'fs.freeSpace');
    });
    await click('select-location');
    expect(document.getElementById('cache-free-space')).toBeNull();
    expect(fake.logs.some((l) => l.startsWith('[setting] reading the free space of /mnt/other failed'))).toBe(true);
  });

  it('a failed removal ends the clearing without creating the folder', async () => {
    await mountSetting({ cache: '/data/cache' });
    await openGeneral();
    fake.handle('dialog.confirm', () => true);
    fake.handle('fs.removeDir', () => {
      throw new HostError('permission denied', 'fs.removeDir');
    });
    await click('clear-cache');
    expect(fake.callsTo('fs.createDir')).toEqual([]);
    expect(fake.logs.some((l) => l.startsWith('[setting] clearing the cache in /data/cache failed'))).toBe(true);
  });

  it('clear login status: only with a token; deletes the keys, resets the add-in and hides', async () => {
    await mountSetting({ tools: '001111', quickTools: '0000000' });
    await openGeneral();
    expect(input('clear-login').disabled).toBe(true);
    fake.store.set('token', 'tok-1');
    // The token is read again whenever the tab is clicked.
    await openGeneral();
    expect(input('clear-login').disabled).toBe(false);
    fake.window.visible = true;
    newMessages();
    await click('clear-login');
    expect(['tools', 'quickTools', 'token'].map((k) => fake.store.has(k))).toEqual([false, false, false]);
    expect(fake.callsTo('delete_store')).toEqual([{ key: 'tools' }, { key: 'quickTools' }, { key: 'token' }]);
    expect(newMessages()).toEqual(['0b111111', '0d1111111']);
    expect(fake.window.visible).toBe(false);
    expect(input('clear-login').disabled).toBe(true);
    // The page keeps showing the previous choice.
    fireEvent.click(document.getElementById('tab-function') as HTMLElement);
    await settle();
    expect(checked(['tool-0', 'tool-1'])).toBe('00');
    expect(checked(quickIds)).toBe('0000000');
  });
});
