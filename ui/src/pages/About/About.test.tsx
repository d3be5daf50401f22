import { act, cleanup, fireEvent, screen } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeHost, HostError, setHostBackend, type HttpRequest, type HttpResponse } from '../../host';
import { settle } from '../../test/accountHarness';
import { FakeWebSocket } from '../../test/fakeWebSocket';
import { renderRoute } from '../../test/renderRoute';
import { loadNotices } from './notices';
import { UPDATE_PROMPT } from './updateCheck';

// The notices module exists only in a built front end.
vi.mock('./notices', () => ({ loadNotices: vi.fn() }));

const MANIFEST = 'http://site.test/site/static/lumora-version.json';
let fake: FakeHost;
let requests: HttpRequest[];
let answer: () => HttpResponse | Promise<HttpResponse>;

beforeAll(async () => {
  await import('./About');
});

beforeEach(() => {
  FakeWebSocket.reset();
  vi.stubGlobal('WebSocket', FakeWebSocket);
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
  fake = new FakeHost({ label: 'secondary', config: { versionManifest: MANIFEST } });
  requests = [];
  answer = () => ({ status: 200, headers: {}, body: JSON.stringify({ version: 'v1.3.2' }) });
  // The window's offline watcher probes the echo address through the same client.
  fake.handle('http.fetch', (req) => {
    if (req.url !== MANIFEST) return { status: 200, headers: {}, body: '{}' };
    requests.push(req);
    return answer();
  });
  setHostBackend(fake);
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  setHostBackend(null);
});

async function check(): Promise<void> {
  await renderRoute('/about');
  await settle();
  fireEvent.click(document.getElementById('check-update') as HTMLElement);
  await settle(30);
}

const dialogs = () => fake.calls.filter((c) => c.name.startsWith('dialog.')).map((c) => [c.name, c.args]);

describe('about page', { timeout: 30_000 }, () => {
  it('shows the version and the update date, in a window of 565 x 302', async () => {
    await renderRoute('/about');
    expect(document.getElementById('current-version')?.textContent).toBe('当前版本：1.3.2');
    expect(document.getElementById('update-time')?.textContent).toBe('更新时间：20241210');
    expect(fake.window).toMatchObject({ width: 565, height: 302, centered: 1 });
  });

  it("shows the official channel's QR picture from the configured site, not a code of the web address", async () => {
    await renderRoute('/about');
    const picture = document.getElementById('channel-qr') as HTMLImageElement;
    expect(picture.tagName).toBe('IMG');
    expect(picture.getAttribute('src')).toBe('http://site.test/site/static/lumora-channel-qr.png');
    expect(picture.alt).toBe('扫码关注官方公众号');
    expect(picture.draggable).toBe(false);
    // A picture that cannot be loaded leaves its label in its place.
    fireEvent.error(picture);
    await settle();
    expect(document.getElementById('channel-qr')).toBeNull();
    expect(document.getElementById('channel-qr-missing')?.textContent).toBe('扫码关注官方公众号');
  });

  it('the same version in the manifest gives the "already lateset version" message', async () => {
    await check();
    expect(requests.map((r) => [r.method, r.url, r.headers['Content-Type']])).toEqual([
      ['GET', MANIFEST, 'application/json'],
    ]);
    expect(dialogs()).toEqual([['dialog.message', { message: '已是最新版', okLabel: '确认' }]]);
    expect(fake.opened).toEqual([]);
  });

  it.each([['v1.3.3'], ['v1.3.1']])('manifest %s: the prompt, and the home page once confirmed', async (version) => {
    answer = () => ({ status: 200, headers: {}, body: JSON.stringify({ version }) });
    fake.handle('dialog.confirm', () => true);
    await check();
    expect(dialogs()).toEqual([['dialog.confirm', { message: UPDATE_PROMPT, okLabel: '确认', cancelLabel: '取消' }]]);
    expect(fake.opened).toEqual(['http://site.test/site/']);
  });

  it('declining the prompt does nothing', async () => {
    answer = () => ({ status: 200, headers: {}, body: JSON.stringify({ version: 'v2.0.0' }) });
    await check();
    expect(dialogs()).toEqual([['dialog.confirm', { message: UPDATE_PROMPT, okLabel: '确认', cancelLabel: '取消' }]]);
    expect(fake.opened).toEqual([]);
  });

  it.each([
    ['a refused request', () => ({ status: 404, headers: {}, body: 'Not found' })],
    ['an unreadable manifest', () => ({ status: 200, headers: {}, body: '<html>' })],
    ['a manifest without a version', () => ({ status: 200, headers: {}, body: '{"name":"x"}' })],
    [
      'no connection',
      () => {
        throw new HostError('connection refused', 'http.fetch');
      },
    ],
  ])('%s ends the check quietly with the overlay gone', async (_what, reply) => {
    answer = reply as () => HttpResponse;
    await check();
    expect(dialogs()).toEqual([]);
    expect(screen.queryByRole('progressbar')).toBeNull();
  });

  it('shows the waiting overlay while the manifest is on its way', async () => {
    let release: () => void = () => undefined;
    answer = () =>
      new Promise<HttpResponse>((done) => {
        release = () => done({ status: 200, headers: {}, body: '{"version":"v1.3.2"}' });
      });
    await check();
    expect(screen.getByRole('progressbar')).toBeTruthy();
    fireEvent.click(document.getElementById('check-update') as HTMLElement);
    await act(async () => release());
    await settle(30);
    expect(screen.queryByRole('progressbar')).toBeNull();
    // The second click while checking started nothing.
    expect(requests).toHaveLength(1);
    expect(dialogs()).toHaveLength(1);
  });
});

describe('about page: notices, updates and what is remote', { timeout: 30_000 }, () => {
  it('shows the third-party notices with the count of packages they name, and closes them with Escape', async () => {
    vi.mocked(loadNotices).mockResolvedValue({ text: 'react 19.3.1 (MIT)\nMIT License', count: 57 });
    await renderRoute('/about');
    fireEvent.click(document.getElementById('open-notices') as HTMLElement);
    await settle();
    expect(document.getElementById('notices-summary')?.textContent).toContain('57');
    expect(document.getElementById('notices-text')?.textContent).toContain('react 19.3.1 (MIT)');
    fireEvent.keyDown(screen.getByRole('dialog'), { key: 'Escape' });
    await settle();
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('keeps the page usable when the notices cannot be loaded', async () => {
    vi.mocked(loadNotices).mockRejectedValue(new Error('missing'));
    await renderRoute('/about');
    fireEvent.click(document.getElementById('open-notices') as HTMLElement);
    await settle();
    expect(document.getElementById('notices-text')).toBeNull();
    expect(screen.queryByRole('progressbar')).toBeNull();
  });

  it.each([
    ['package', '软件包管理器'],
    ['program', '自行更新'],
  ] as const)('says who updates a copy whose updates come from the %s', async (updates, says) => {
    setHostBackend(null);
    fake = new FakeHost({ label: 'secondary', config: { versionManifest: MANIFEST, updates } });
    fake.handle('http.fetch', () => ({ status: 200, headers: {}, body: '{}' }));
    setHostBackend(fake);
    await renderRoute('/about');
    fireEvent.click(document.getElementById('open-security') as HTMLElement);
    await settle();
    expect(document.getElementById('updates-mode')?.textContent).toContain(says);
    expect(document.getElementById('remote-content')?.textContent).toContain('https');
    expect(document.getElementById('engine-updates')?.textContent).toContain('Chromium 102');
  });
});
