import { act, cleanup, render, screen } from '@testing-library/react';
import { MemoryRouter, useLocation, useNavigationType } from 'react-router';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeHost, HostError, setHostBackend, type HttpRequest, type HttpResponse } from '../host';
import { defaultStore } from '../stores';
import { FakeWebSocket } from '../test/fakeWebSocket';
import { TOKEN_CHECK_INTERVAL_MS } from './detector/MyDetector';
import { watchPolicy, type WatchAction, type WatchReport } from './detector/policy';
import { ErrorBoundary } from './ErrorBoundary';
import { knowPages, type PageDefinition } from './page';
import { Redirection, type RedirectionProps } from './Redirection';

// Stand-ins for the window's pages (the follower reads them from the page table).
const standIn = (path: string, window: 'main' | 'secondary', extra: Partial<PageDefinition> = {}): PageDefinition => ({
  name: path,
  path,
  window,
  layout: { width: 100, height: 100, center: false },
  titleBar: null,
  load: () => Promise.reject(new Error('not loaded here')),
  ...extra,
});
beforeAll(() =>
  knowPages([
    ...['/0', '/4', '/a1', '/a2', '/online_material'].map((p) => standIn(p, 'main')),
    standIn('/5', 'main', { shownBy: 'show_profile_window' }),
    ...['/about', '/help', '/setting'].map((p) => standIn(p, 'secondary')),
    standIn('/feedback', 'secondary'),
  ]),
);

let fake: FakeHost;
let fetches: HttpRequest[];
let reply: (req: HttpRequest) => HttpResponse;

function Where() {
  const location = useLocation();
  const type = useNavigationType();
  return <output data-testid="where">{`${location.pathname} ${type}`}</output>;
}

function setup(label: 'main' | 'secondary', storedToken?: string) {
  fake = new FakeHost({ label, config: { accountBase: 'http://acc.test' } });
  if (storedToken !== undefined) fake.store.set('token', storedToken);
  fetches = [];
  reply = () => ({ status: 200, headers: {}, body: '{"nickname":"Ada"}' });
  fake.handle('http.fetch', (req) => {
    fetches.push(req);
    return reply(req);
  });
  setHostBackend(fake);
}

/** The echo probes the page sent through the host. */
function echoProbes(): HttpRequest[] {
  return fetches.filter((r) => r.url === 'http://127.0.0.1:8787/echo');
}

async function settle(): Promise<void> {
  await act(async () => {
    for (let i = 0; i < 5; i++) await Promise.resolve();
  });
}

async function mount(start: string, props: RedirectionProps = {}) {
  const view = render(
    <MemoryRouter initialEntries={[start]}>
      <ErrorBoundary fallback={(e) => <p data-testid="failed">{(e as Error).message}</p>}>
        <Redirection {...props} />
        <Where />
      </ErrorBoundary>
    </MemoryRouter>,
  );
  await settle();
  const socket = FakeWebSocket.instances[0];
  if (!socket) throw new Error('Redirection opened no connection');
  act(() => socket.open());
  return { ...view, socket };
}

const where = () => screen.getByTestId('where').textContent;

beforeEach(() => {
  FakeWebSocket.reset();
  vi.stubGlobal('WebSocket', FakeWebSocket);
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
  defaultStore.token = '';
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  setHostBackend(null);
  defaultStore.token = '';
});

describe('route messages', () => {
  it.each([
    // window, start, message, route afterwards (of this document's router)
    ['main', '/4', '10', '/0 REPLACE'],
    ['main', '/4', '1online_material', '/online_material REPLACE'],
    ['main', '/4', '4about', '/4 POP'],
    ['main', '/4', 'a2', '/a2 REPLACE'],
    ['main', '/4', '1catalog', '/4 POP'],
    ['main', '/4', '3catalog', '/4 POP'],
    ['main', '/4', '21', '/4 POP'],
    ['main', '/4', '', '/4 POP'],
    ['secondary', '/about', '4help', '/help REPLACE'],
    ['secondary', '/about', '10', '/about POP'],
    ['secondary', '/about', 'a1', '/a1 REPLACE'],
    ['secondary', '/about', '4setting', '/setting REPLACE'],
    ['secondary', '/about', '4feedback', '/feedback REPLACE'],
    ['secondary', '/feedback', '4feedback', '/feedback REPLACE'],
    ['secondary', '/about', '4help?catalog', '/about POP'],
    // A route to no page shows the window's start page (never an empty window).
    ['main', '/0', '1does-not-exist', '/4 REPLACE'],
    ['main', '/0', '1//evil.example', '/4 REPLACE'],
    ['main', '/0', 'azz', '/4 REPLACE'],
    ['secondary', '/help', '4https://evil.example/', '/about REPLACE'],
    ['secondary', '/help', '4', '/about REPLACE'],
  ] as const)('%s window on %s, message "%s" -> %s', async (label, start, message, after) => {
    setup(label);
    const { socket } = await mount(start);
    expect(socket.sent).toEqual(['21']);
    act(() => socket.receive(message));
    expect(where()).toBe(after);
  });

  it('logs each message with the window prefix, but not the catalog ones', async () => {
    setup('secondary');
    const { socket } = await mount('/about');
    act(() => {
      socket.receive('4help');
      socket.receive('0catalog');
      socket.receive('10');
    });
    await settle();
    const lines = fake.logs.filter((l) => l.startsWith('[redirection]'));
    expect(lines).toEqual([
      '[redirection] message "4help", window prefix "4", starts with it: true',
      '[redirection] switched to /help',
      '[redirection] message "10", window prefix "4", starts with it: false',
    ]);
  });
});

describe('messages before the window is known', () => {
  it('waits for the window id, then reads the secondary prefix', async () => {
    setup('secondary');
    let answer: (id: number) => void = () => {};
    fake.handle('get_window_id', () => new Promise<number>((resolve) => (answer = resolve)));
    const { socket } = await mount('/about');
    act(() => {
      socket.receive('4help');
      socket.receive('a1');
    });
    expect(where()).toBe('/about POP');
    await act(async () => {
      answer(1);
      await Promise.resolve();
    });
    await settle();
    expect(where()).toBe('/a1 REPLACE');
    const lines = fake.logs.filter((l) => l.startsWith('[redirection] message'));
    expect(lines).toEqual([
      '[redirection] message "4help", window prefix "4", starts with it: true',
      '[redirection] message "a1", window prefix "4", starts with it: false',
    ]);
  });

  it('follows as the main window when the host cannot say', async () => {
    setup('main');
    fake.handle('get_window_id', () => {
      throw new HostError('no window', 'get_window_id');
    });
    const { socket } = await mount('/4');
    act(() => socket.receive('1about'));
    await settle();
    expect(where()).toBe('/about REPLACE');
  });
});

describe('sign-in pick-up and host events', () => {
  it('hands a stored token to the profile store, which fetches the profile', async () => {
    setup('main', 'tok1');
    await mount('/5');
    expect(defaultStore.token).toBe('tok1');
    expect(fake.logs).toContain('[redirection] get token from store and then set to profile');
    await vi.waitFor(() => expect(defaultStore.profile.nickname).toBe('Ada'));
    expect(fetches[0]?.headers.Authorization).toBe('Token tok1');
  });

  it('clears the token on "logout" and moves to "/5" 500 ms after "show_profile_window"', async () => {
    setup('main', 'tok1');
    await mount('/0');
    vi.useFakeTimers();
    act(() => fake.fire('logout', { message: 'You are logged out' }));
    expect(defaultStore.token).toBe('');
    act(() => fake.fire('show_profile_window', 'P1'));
    await act(async () => {
      await vi.advanceTimersByTimeAsync(499);
    });
    expect(where()).toBe('/0 POP');
    await act(async () => {
      await vi.advanceTimersByTimeAsync(1);
    });
    expect(where()).toBe('/5 REPLACE');
  });

  it('leaves the secondary window where it is on "show_profile_window" (the profile is a main-window page)', async () => {
    setup('secondary', 'tok1');
    await mount('/about');
    vi.useFakeTimers();
    act(() => fake.fire('show_profile_window', 'P1'));
    await act(async () => {
      await vi.advanceTimersByTimeAsync(1000);
    });
    expect(where()).toBe('/about POP');
  });
});

describe('status watcher', () => {
  const tokenChecks = () => fetches.filter((r) => r.url.includes('/accounts/quick_verify_token/'));

  async function mountSignedIn(label: 'main' | 'secondary', props: RedirectionProps = {}) {
    setup(label, 'tok 1');
    vi.useFakeTimers({ toFake: ['setTimeout', 'setInterval', 'clearTimeout', 'clearInterval'] });
    const view = await mount('/5', props);
    const checker = FakeWebSocket.instances[1];
    if (label === 'main') {
      if (!checker) throw new Error('the token watcher opened no connection');
      act(() => checker.open());
    }
    return { ...view, checker };
  }

  async function minute(): Promise<void> {
    await act(async () => {
      await vi.advanceTimersByTimeAsync(TOKEN_CHECK_INTERVAL_MS);
    });
  }

  it('checks the token once a minute without headers and signs out with "040" when it is rejected', async () => {
    const { checker } = await mountSignedIn('main');
    reply = (req) =>
      req.url.includes('quick_verify_token')
        ? { status: 200, headers: {}, body: '{"data":{"result":"False"}}' }
        : { status: 200, headers: {}, body: '{}' };
    await act(async () => {
      await vi.advanceTimersByTimeAsync(TOKEN_CHECK_INTERVAL_MS - 1);
    });
    expect(tokenChecks()).toEqual([]);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(1);
    });
    expect(tokenChecks()).toEqual([
      {
        url: 'http://acc.test/accounts/quick_verify_token/?token=tok%201',
        method: 'GET',
        headers: {},
        responseType: 'text',
      },
    ]);
    expect(defaultStore.token).toBe('');
    expect(checker?.sent).toEqual(['21', '040']);
    expect(screen.queryByTestId('failed')).toBeNull();
  });

  it('shows the offline error when the check fails, in the current language', async () => {
    await mountSignedIn('main');
    reply = () => {
      throw new HostError('connection refused', 'http.fetch');
    };
    await minute();
    expect(screen.getByTestId('failed').textContent).toBe('您已下线');
    expect(defaultStore.token).toBe('tok 1');
  });

  it('does nothing on either outcome with ignoreOff', async () => {
    await mountSignedIn('main', { ignoreOff: true });
    reply = () => {
      throw new HostError('connection refused', 'http.fetch');
    };
    await minute();
    reply = () => ({ status: 200, headers: {}, body: '{"data":{"result":false}}' });
    await minute();
    expect(tokenChecks()).toHaveLength(2);
    expect(screen.queryByTestId('failed')).toBeNull();
    expect(defaultStore.token).toBe('tok 1');
  });

  it('calls refresh when a check succeeds on the error page', async () => {
    const refresh = vi.fn();
    await mountSignedIn('main', { refresh });
    reply = () => ({ status: 200, headers: {}, body: '{"data":{"result":true}}' });
    await minute();
    expect(refresh).toHaveBeenCalledTimes(1);
  });

  it('uses the echo watcher in the secondary window even when signed in', async () => {
    vi.spyOn(navigator, 'userAgent', 'get').mockReturnValue('Mozilla/5.0 (X11; Linux x86_64) Chrome/102.0');
    await mountSignedIn('secondary');
    await minute();
    expect(tokenChecks()).toEqual([]);
    // Through the host, like every request of a page.
    expect(echoProbes().length).toBeGreaterThan(0);
    expect(echoProbes()[0]).toEqual(expect.objectContaining({ method: 'GET', headers: {} }));
    expect(FakeWebSocket.instances).toHaveLength(1);
  });
});

describe('echo watcher of a hidden window', () => {
  it('probes only while the window is shown, and at once when it is shown again', async () => {
    vi.spyOn(navigator, 'userAgent', 'get').mockReturnValue('Mozilla/5.0 (X11; Linux x86_64) Chrome/102.0');
    let hidden = true;
    vi.spyOn(document, 'hidden', 'get').mockImplementation(() => hidden);
    setup('secondary');
    const echo = { calls: () => echoProbes().length };
    vi.useFakeTimers({ toFake: ['setTimeout', 'setInterval', 'clearTimeout', 'clearInterval'] });
    await mount('/about');
    const wait = (ms: number) =>
      act(async () => {
        await vi.advanceTimersByTimeAsync(ms);
      });
    await wait(60_000);
    expect(echo.calls()).toBe(0);

    hidden = false;
    act(() => {
      document.dispatchEvent(new Event('visibilitychange'));
    });
    await settle();
    expect(echo.calls()).toBe(1);
    await wait(10_000);
    expect(echo.calls()).toBe(3);

    hidden = true;
    act(() => {
      document.dispatchEvent(new Event('visibilitychange'));
    });
    await wait(60_000);
    expect(echo.calls()).toBe(3);
  });
});

describe('watcher policy', () => {
  const reports: [string, WatchReport][] = [
    ['online', { from: 'MyDetector', online: true, reason: 'normal' }],
    ['echo online', { from: 'Detector', online: true, reason: 'normal' }],
    ['token offline', { from: 'MyDetector', online: false, reason: 'normal' }],
    ['token rejected', { from: 'MyDetector', online: false, reason: 'Invalid token.' }],
    ['forced logout', { from: 'MyDetector', online: false, reason: 'Forcedly logout.' }],
    ['echo offline', { from: 'Detector', online: false, reason: 'normal' }],
  ];
  // Expected action per report for: plain page, ignoreOff, refresh, refresh + ignoreOff.
  const expected: Record<string, [WatchAction, WatchAction, WatchAction, WatchAction]> = {
    online: ['none', 'none', 'refresh', 'refresh'],
    'echo online': ['none', 'none', 'refresh', 'refresh'],
    'token offline': ['raiseOffline', 'none', 'none', 'none'],
    'token rejected': ['signOut', 'none', 'none', 'none'],
    'forced logout': ['signOut', 'none', 'none', 'none'],
    'echo offline': ['none', 'none', 'none', 'none'],
  };
  it.each(reports)('%s', (name, report) => {
    const actual = [
      watchPolicy(report, false, false),
      watchPolicy(report, false, true),
      watchPolicy(report, true, false),
      watchPolicy(report, true, true),
    ];
    expect(actual).toEqual(expected[name]);
  });
});
