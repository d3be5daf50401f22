import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { MemoryRouter } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeHost, setHostBackend } from '../host';
import i18n from '../i18n';
import { FakeWebSocket } from '../test/fakeWebSocket';
import { ComposedTitle, LUMORABar, type LUMORABarProps } from './LUMORABar';

let fake: FakeHost;

beforeEach(() => {
  FakeWebSocket.reset();
  vi.stubGlobal('WebSocket', FakeWebSocket);
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  setHostBackend(null);
});

async function mount(props: Partial<LUMORABarProps>, store: Record<string, string> = {}, label = 'main') {
  fake = new FakeHost({ label });
  for (const [k, v] of Object.entries(store)) fake.store.set(k, v);
  fake.window.alwaysOnTop = true;
  fake.handle('http.fetch', () => ({ status: 200, headers: {}, body: '{}' }));
  setHostBackend(fake);
  const view = render(
    <MemoryRouter>
      <LUMORABar title="" height={48} {...props} />
    </MemoryRouter>,
  );
  await act(async () => {
    for (let i = 0; i < 5; i++) await Promise.resolve();
  });
  return view;
}

describe('LUMORABar', () => {
  it.each([
    // props, store, always on top afterwards, key read
    [{}, { onTopMain: '0', onTopSecondary: '1' }, false, 'onTopMain'],
    [{}, { onTopMain: '1' }, true, 'onTopMain'],
    [{}, { onTopMain: 'yes' }, false, 'onTopMain'],
    [{ helpWindow: true }, { onTopMain: '1', onTopSecondary: '0' }, false, 'onTopSecondary'],
    [{ helpWindow: true }, { onTopMain: '0', onTopSecondary: '1' }, true, 'onTopSecondary'],
    [{ needLogin: true }, { onTopMain: '0' }, true, null],
  ] as const)('%j with %j -> always on top %s', async (props, store, onTop, key) => {
    await mount(props, store);
    await vi.waitFor(() => expect(fake.callsTo('window.setAlwaysOnTop')).toHaveLength(1));
    expect(fake.window.alwaysOnTop).toBe(onTop);
    const reads = fake.callsTo('get_store').filter((a) => String((a as { key: string }).key).startsWith('onTop'));
    expect(reads).toEqual(key ? [{ key }] : []);
  });

  it('keeps the current state when the flag cannot be read', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    fake = new FakeHost();
    fake.handle('get_store', () => {
      throw new Error('store down');
    });
    fake.window.alwaysOnTop = true;
    setHostBackend(fake);
    render(
      <MemoryRouter>
        <LUMORABar title="Setting" height={48} />
      </MemoryRouter>,
    );
    await act(async () => {
      for (let i = 0; i < 5; i++) await Promise.resolve();
    });
    expect(fake.callsTo('window.setAlwaysOnTop')).toEqual([]);
  });

  it('drags from the bar, and the close button hides without dragging', async () => {
    await mount({ title: <ComposedTitle name="Help" /> });
    expect(screen.getByTestId('bar-title').textContent).toBe('lumora - 帮助');
    fireEvent.mouseDown(screen.getByTestId('bar-title'), { button: 0 });
    fireEvent.mouseDown(screen.getByTestId('bar-title'), { button: 2 });
    await vi.waitFor(() => expect(fake.window.dragging).toBe(1));
    fake.window.visible = true;
    const close = screen.getByRole('button', { name: '关闭' });
    fireEvent.mouseDown(close, { button: 0 });
    fireEvent.click(close);
    await vi.waitFor(() => expect(fake.window.visible).toBe(false));
    expect(fake.window.dragging).toBe(1);
    expect(fake.window.closed).toBe(false);
  });

  it('Escape hides the window once no dialog, menu, list or tooltip takes it first', async () => {
    await mount({ title: 'Setting' });
    fake.window.visible = true;
    // Something in the page that takes Escape: the window stays.
    for (const role of ['dialog', 'menu', 'listbox', 'tooltip']) {
      const open = document.createElement('div');
      open.setAttribute('role', role);
      document.body.append(open);
      fireEvent.keyDown(window, { key: 'Escape' });
      open.remove();
    }
    // Escape a control already used (defaultPrevented), another key, a composition.
    const used = new KeyboardEvent('keydown', { key: 'Escape', cancelable: true });
    used.preventDefault();
    window.dispatchEvent(used);
    fireEvent.keyDown(window, { key: 'Enter' });
    fireEvent.keyDown(window, { key: 'Escape', isComposing: true });
    await act(async () => {
      for (let i = 0; i < 5; i++) await Promise.resolve();
    });
    expect(fake.window.visible).toBe(true);
    // Nothing open: Escape hides the window, as the close button does.
    fireEvent.keyDown(window, { key: 'Escape' });
    await vi.waitFor(() => expect(fake.window.visible).toBe(false));
    expect(fake.window.closed).toBe(false);
  });

  it.each([
    ['with a back action', true],
    ['without one', false],
  ])('shows a back arrow instead of the title %s', async (_, withBack) => {
    const onBack = vi.fn();
    await mount({ title: 'Setting', needLogin: true, ...(withBack ? { onBack } : {}) });
    const back = screen.queryByRole('button', { name: '返回' });
    expect(back !== null).toBe(withBack);
    expect(screen.queryByTestId('bar-title') !== null).toBe(!withBack);
    if (back) fireEvent.click(back);
    expect(onBack).toHaveBeenCalledTimes(withBack ? 1 : 0);
  });

  it('labels its buttons in the page language', async () => {
    await mount({ title: 'Setting', onBack: vi.fn(), needLogin: true });
    expect(screen.getByRole('button', { name: '关闭' })).toBeTruthy();
    await act(async () => {
      await i18n.changeLanguage('en');
    });
    try {
      expect(screen.getByRole('button', { name: 'Close' })).toBeTruthy();
      expect(screen.getByRole('button', { name: 'Back' })).toBeTruthy();
    } finally {
      await act(async () => {
        await i18n.changeLanguage('zh');
      });
    }
  });
});
