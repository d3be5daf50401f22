import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, render, screen } from '@testing-library/react';
import { MemoryRouter } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import App, { AppRoutes } from './App';
import { currentWindow, FakeHost, setHostBackend } from './host';
import { resetShowGate } from './components/page';
import { preloadPage } from './pages/registry';
import i18n from './i18n';
import { FakeWebSocket } from './test/fakeWebSocket';

let fake: FakeHost;

beforeEach(() => {
  fake = new FakeHost();
  fake.handle('http.fetch', () => ({ status: 200, headers: {}, body: '{}' }));
  setHostBackend(fake);
  FakeWebSocket.reset();
  vi.stubGlobal('WebSocket', FakeWebSocket);
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(async () => {
  cleanup();
  vi.restoreAllMocks();
  resetShowGate();
  vi.unstubAllGlobals();
  setHostBackend(null);
  await i18n.changeLanguage('zh');
});

async function renderAt(path: string, element = <AppRoutes />) {
  const view = render(
    <QueryClientProvider client={new QueryClient()}>
      <MemoryRouter initialEntries={[path]}>{element}</MemoryRouter>
    </QueryClientProvider>,
  );
  await vi.waitFor(
    () => {
      if (document.querySelector('[data-page-loading]')) throw new Error('page still loading');
    },
    { timeout: 20_000 },
  );
  return view;
}

async function settle(): Promise<void> {
  await act(async () => {
    for (let i = 0; i < 5; i++) await Promise.resolve();
  });
}

describe('routes', () => {
  it('shows the account page on "/4", sized then centred, always on top for sign-in', async () => {
    await renderAt('/4');
    expect(screen.getByRole('heading', { name: '欢迎使用 lumora' })).toBeTruthy();
    await vi.waitFor(() => expect(fake.window.centered).toBe(1));
    expect(fake.window).toMatchObject({ width: 365.63, height: 485.63, alwaysOnTop: true });
    // Sizing comes before centring, or the window would be centred at its old size.
    const order = fake.calls.map((c) => c.name).filter((n) => n === 'window.setSize' || n === 'window.center');
    expect(order).toEqual(['window.setSize', 'window.center']);
    // The sign-in page does not read the stored flag.
    expect(fake.callsTo('get_store')).not.toContainEqual({ key: 'onTopMain' });
  });

  it.each([
    ['/6', 'PersonalSpace', { width: 861, height: 465, centered: 0 }],
    ['/7', 'UploadImg', { width: 720, height: 480, centered: 0, alwaysOnTop: true }],
    ['/about', 'About', { width: 565, height: 302, centered: 1 }],
  ])('"%s" shows %s with its window layout', async (path, page, layout) => {
    await renderAt(path);
    expect(document.querySelector(`[data-frame="${page}"]`)).not.toBeNull();
    await vi.waitFor(() => expect(fake.window).toMatchObject(layout));
  });

  it('keeps the page it shows when the window loads the same page ahead meanwhile', async () => {
    const tree = () => (
      <QueryClientProvider client={client}>
        <MemoryRouter initialEntries={['/about']}>
          <AppRoutes />
        </MemoryRouter>
      </QueryClientProvider>
    );
    const client = new QueryClient();
    const view = render(tree());
    await vi.waitFor(() => expect(document.querySelector('[data-page="About"]')).not.toBeNull(), { timeout: 20_000 });
    const shown = document.querySelector('[data-page="About"]');
    await act(() => preloadPage('/about'));
    view.rerender(tree());
    await settle();
    expect(document.querySelector('[data-page="About"]')).toBe(shown);
  });

  it("a route message to another page starts the page's first request before the page renders, asked once; to the page shown, nothing", async () => {
    const palettes = () =>
      fake.calls.filter((c) => c.name === 'http.fetch' && JSON.stringify(c.args).includes('palette'));
    // The page's code is there, as the window's idle time loads it.
    await preloadPage('/0');
    await renderAt('/about');
    act(() => FakeWebSocket.instances.forEach((s) => s.open()));
    await settle();
    const from = fake.calls.length;
    act(() => FakeWebSocket.instances.forEach((s) => s.receive('10')));
    await vi.waitFor(() => expect(document.querySelector('[data-page="Palettes"]')).not.toBeNull(), {
      timeout: 20_000,
    });
    await settle();
    expect(palettes()).toHaveLength(1);
    // The request went out with the switch, before the page's first call to
    // the host (its route follower asks which window it is).
    const since = fake.calls.slice(from);
    const request = since.findIndex((c) => c.name === 'http.fetch');
    expect(request).toBeGreaterThanOrEqual(0);
    expect(request).toBeLessThan(since.findIndex((c) => c.name === 'get_window_id'));
    // Sized and centred once, at mount.
    expect(since.filter((c) => c.name === 'window.setSize')).toHaveLength(1);
    expect(fake.window).toMatchObject({ width: 510, height: 700, centered: 2 });

    act(() => FakeWebSocket.instances.forEach((s) => s.receive('10')));
    await settle();
    expect(palettes()).toHaveLength(1);
  });

  it('a show of the hidden window waits for a route switch on its way, which laid the window out ahead; with none on its way, it goes at once', async () => {
    await preloadPage('/0');
    await renderAt('/about', <App />);
    act(() => FakeWebSocket.instances.forEach((s) => s.open()));
    await settle();
    await vi.waitFor(() => expect(fake.window.interceptShow).toBe(true));
    act(() => fake.requestShow());
    await vi.waitFor(() => expect(fake.window.visible).toBe(true));

    await act(() => currentWindow().hide());
    vi.spyOn(document, 'visibilityState', 'get').mockReturnValue('hidden');
    const from = fake.calls.length;
    // The add-in's toolbar press: the route message, then the show.
    act(() => {
      FakeWebSocket.instances.forEach((s) => s.receive('10'));
      fake.requestShow();
    });
    expect(fake.window).toMatchObject({ visible: false, showHeld: true });
    await vi.waitFor(() => expect(fake.window.visible).toBe(true), { timeout: 20_000 });
    expect(document.querySelector('[data-page="Palettes"]')).not.toBeNull();
    expect(fake.window).toMatchObject({ width: 510, height: 700 });
    const since = fake.calls.slice(from).map((c) => c.name);
    // Laid out once, ahead of the page, and before the show went ahead.
    expect(since.filter((n) => n === 'window.setSize')).toHaveLength(1);
    expect(since.indexOf('window.setSize')).toBeLessThan(since.indexOf('window.readyToShow'));
    expect(since.indexOf('window.setSize')).toBeLessThan(since.indexOf('get_window_id'));
  });

  it.each([
    ['main', '/', 'Account'],
    ['main', '/unknown', 'Account'],
    ['main', '/ABOUT', 'Account'],
    ['secondary', '/about/', 'About'],
    ['secondary', '/4/extra', 'About'],
    ['other', '/40', 'About'],
  ])('the %s window on "%s" shows its start page, %s', async (label, path, page) => {
    fake = new FakeHost({ label });
    fake.handle('http.fetch', () => ({ status: 200, headers: {}, body: '{}' }));
    setHostBackend(fake);
    await renderAt(path);
    await vi.waitFor(() => expect(document.querySelector(`[data-frame="${page}"]`)).not.toBeNull(), {
      timeout: 20_000,
    });
  });

  it.each(['1does-not-exist', '1https://evil.example/', '1//evil.example', 'azz'])(
    'a route message "%s" to no page shows the start page, and the window follows the next route',
    async (message) => {
      await renderAt('/about');
      const send = (text: string) => act(() => FakeWebSocket.instances.forEach((s) => s.receive(text)));
      act(() => FakeWebSocket.instances.forEach((s) => s.open()));
      await settle();
      send(message);
      await vi.waitFor(() => expect(document.querySelector('[data-frame="Account"]')).not.toBeNull(), {
        timeout: 20_000,
      });
      act(() => FakeWebSocket.instances.forEach((s) => s.open()));
      await settle();
      send('10');
      await vi.waitFor(() => expect(document.querySelector('[data-page="Palettes"]')).not.toBeNull(), {
        timeout: 20_000,
      });
    },
  );
});

describe('window rules', () => {
  function contextMenuOn(target: Element): boolean {
    const event = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
    target.dispatchEvent(event);
    return !event.defaultPrevented;
  }

  it('keeps the default context menu only on an element that itself allows it', async () => {
    await renderAt('/about', <App />);
    const allowed = document.createElement('div');
    allowed.className = 'allow-context-menu';
    const child = document.createElement('span');
    allowed.appendChild(child);
    document.body.appendChild(allowed);
    expect(contextMenuOn(allowed)).toBe(true);
    expect(contextMenuOn(child)).toBe(false);
    expect(contextMenuOn(document.querySelector('[data-frame="About"]')!)).toBe(false);
    allowed.remove();
  });

  const sentByEach = () => FakeWebSocket.instances.map((s) => s.sent);

  it('hides instead of closing and sends "09" once per close request', async () => {
    await renderAt('/about', <App />);
    await settle();
    expect(fake.window.interceptClose).toBe(true);
    fake.window.visible = true;
    act(() => FakeWebSocket.instances.forEach((s) => s.open()));
    act(() => fake.requestClose());
    await settle();
    expect(fake.window).toMatchObject({ visible: false, closed: false });
    expect(document.querySelector('[data-frame="About"]')).not.toBeNull();
    expect(sentByEach().filter((sent) => sent.includes('09'))).toEqual([['21', '09']]);
  });

  it('queues "09" while the add-in is away and sends it after the greeting', async () => {
    await renderAt('/about', <App />);
    await settle();
    act(() => fake.requestClose());
    await settle();
    act(() => FakeWebSocket.instances.forEach((s) => s.open()));
    expect(sentByEach().filter((sent) => sent.includes('09'))).toEqual([['21', '09']]);
  });

  it('switches the language on "changeLanguage" and redraws in place', async () => {
    await renderAt('/0', <App />);
    await settle();
    expect(screen.getByTestId('bar-title').textContent).toBe('lumora - 配色方案');
    act(() => fake.fire('changeLanguage', JSON.stringify({ lng: 'en' })));
    await settle();
    expect(i18n.language).toBe('en');
    expect(screen.getByTestId('bar-title').textContent).toBe('lumora - Palettes');
    expect(fake.logs).toContain('[App] changeLanguage {"lng":"en"}');
  });
});
