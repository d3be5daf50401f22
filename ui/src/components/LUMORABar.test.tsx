import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { MemoryRouter } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeHost, setHostBackend } from '../host';
import i18n from '../i18n';
import { FakeWebSocket } from '../test/fakeWebSocket';
import { BRAND_TITLE, ComposedTitle, LUMORABar, titleBarHeight, type LUMORABarProps } from './LUMORABar';
import { TitleStrip } from './material/TitleStrip';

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
      <LUMORABar title="" {...props} />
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
        <LUMORABar title="Setting" />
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

  // jsdom lays nothing out, so the bars are compared by the sizes their styles
  // give: the bar's own height, and where the close button's row sits in it.
  function barBox(bar: HTMLElement) {
    const close = bar.querySelector('button[aria-label="关闭"]') as HTMLElement;
    const row = close.parentElement as HTMLElement;
    const px = (el: HTMLElement, prop: string) => parseFloat(getComputedStyle(el).getPropertyValue(prop) || '0');
    return {
      height: px(bar, 'height'),
      toolbar: px(bar.firstElementChild as HTMLElement, 'height'),
      closeSize: [px(close, 'width'), px(close, 'height')],
      padTop: px(row, 'padding-top'),
      centred: getComputedStyle(row).alignItems,
    };
  }

  it.each([
    ['a composed title', { title: <ComposedTitle name="Setting" /> }],
    ['the brand logo', { title: BRAND_TITLE }],
    ['a back arrow', { title: '', onBack: () => undefined, needLogin: true }],
    ['a narrower bar', { title: 'Setting', width: 300 }],
  ] as const)('is one height with %s', async (_, props) => {
    const { container } = await mount(props as Partial<LUMORABarProps>);
    const box = barBox(container.querySelector('[data-drag-region="true"]') as HTMLElement);
    expect(box.height).toBe(titleBarHeight);
    expect(box.toolbar).toBe(titleBarHeight);
    // The button row: as much room above it as below.
    expect(box.padTop * 2 + box.closeSize[1]!).toBe(titleBarHeight);
  });

  it("matches the material pages' title strip: same height, close button of the same size centred in it", async () => {
    await mount({ title: 'Setting' });
    const strip = render(
      <MemoryRouter>
        <TitleStrip
          scope="test"
          search=""
          onSearchChange={() => undefined}
          onSearch={() => undefined}
          history={{ entries: [], record: () => undefined, remove: () => undefined, clear: () => undefined }}
        />
      </MemoryRouter>,
    );
    const bars = Array.from(document.querySelectorAll<HTMLElement>('[data-drag-region="true"]'));
    expect(bars).toHaveLength(2);
    const [bar, stripBar] = bars.map(barBox);
    expect(stripBar!.height).toBe(bar!.height);
    expect(stripBar!.closeSize).toEqual(bar!.closeSize);
    // The strip centres its row: the close button lands where the bar's padding puts it.
    expect(getComputedStyle(strip.container.querySelector('[data-drag-region="true"]') as HTMLElement).alignItems).toBe(
      'center',
    );
  });
});
