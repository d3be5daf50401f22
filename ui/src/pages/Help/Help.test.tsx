import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { MemoryRouter } from 'react-router';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { AppRoutes } from '../../App';
import { FakeHost, setHostBackend, type HttpRequest, type HttpResponse } from '../../host';
import i18n from '../../i18n';
import { FakeWebSocket } from '../../test/fakeWebSocket';
import { FIRST_BLOCKS } from './Help';
import { FUNCTION_DOC_PATH } from './helpApi';

const SUPPORT = 'http://support.test/support';
const CATALOGUE = [
  {
    名称: '调色板',
    关键词: '配色，主题',
    位置: '功能区',
    描述: '浏览配色方案',
    图标: 'http://support.test/icons/p.svg',
  },
  { 名称: '图层调整', 位置: '快捷工具' },
  { 名称: '三维旋转', 关键词: '旋转，三维', 位置: '快捷工具', 描述: '三维旋转效果', 更多说明: '需要形状' },
];

let fake: FakeHost;
let requests: { lang: unknown }[];
let answer: () => HttpResponse | Promise<HttpResponse>;
let client: QueryClient;

const ok = (result: unknown = CATALOGUE): HttpResponse => ({
  status: 200,
  headers: {},
  body: JSON.stringify({ result }),
});
const failed = (): HttpResponse => ({ status: 502, headers: {}, body: 'Bad gateway' });

beforeAll(async () => {
  await import('./Help');
});

beforeEach(() => {
  FakeWebSocket.reset();
  vi.stubGlobal('WebSocket', FakeWebSocket);
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
  fake = new FakeHost({ label: 'secondary', config: { supportBase: SUPPORT } });
  requests = [];
  answer = () => ok();
  fake.handle('http.fetch', (req: HttpRequest) => {
    if (req.url !== SUPPORT + FUNCTION_DOC_PATH) return { status: 200, headers: {}, body: '{}' };
    requests.push(req.body?.type === 'json' ? (req.body.json as { lang: unknown }) : { lang: undefined });
    return answer();
  });
  setHostBackend(fake);
  // One request cache per window, as App makes it.
  client = new QueryClient();
});

afterEach(async () => {
  cleanup();
  client.clear();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  setHostBackend(null);
  await i18n.changeLanguage('zh');
});

/**
 * Lets host answers, lazy code, the request cache's notices (sent on a zero
 * timeout) and renders run. Under fake timers only zero-delay timers fire.
 */
async function flush(rounds = 20): Promise<void> {
  for (let i = 0; i < rounds; i++) {
    await act(async () => {
      if (vi.isFakeTimers()) {
        await new Promise<void>((done) => setImmediate(done));
        await vi.advanceTimersByTimeAsync(0);
      } else {
        await new Promise<void>((done) => setTimeout(done, 0));
      }
    });
  }
}

async function mountHelp(): Promise<void> {
  render(
    <QueryClientProvider client={client}>
      <MemoryRouter initialEntries={['/help']}>
        <AppRoutes />
      </MemoryRouter>
    </QueryClientProvider>,
  );
  for (let i = 0; i < 50 && !document.querySelector('[data-page="Help"]'); i++) await flush(1);
  await flush();
}

const shown = () => [...document.querySelectorAll('[data-entry]')].map((e) => e.getAttribute('data-entry'));
const block = (name: string) => document.querySelector(`[data-entry="${name}"]`) as HTMLElement;

function type(text: string): void {
  fireEvent.change(document.getElementById('help-search') as HTMLInputElement, { target: { value: text } });
}

describe('help page', { timeout: 30_000 }, () => {
  it('shows the catalogue of the current language in the order received, each block with what it has', async () => {
    await mountHelp();
    expect(fake.window).toMatchObject({ width: 550, height: 489, centered: 1 });
    expect(requests).toEqual([{ lang: 'zh' }]);
    expect(shown()).toEqual(['调色板', '图层调整', '三维旋转']);
    expect(screen.getByLabelText('搜索功能')).toBeTruthy();

    const full = block('三维旋转');
    expect([...full.querySelectorAll('.MuiChip-label')].map((c) => c.textContent)).toEqual(['旋转', '三维']);
    expect(full.querySelector('[data-field="位置"]')?.textContent).toBe('位置：快捷工具');
    expect(full.querySelector('[data-field="描述"]')?.textContent).toBe('描述：三维旋转效果');
    expect(full.querySelector('[data-field="更多说明"]')?.textContent).toBe('更多说明：需要形状');
    expect(full.querySelector('img')).toBeNull();

    const bare = block('图层调整');
    expect(bare.querySelector('[data-field="描述"]')).toBeNull();
    expect(bare.querySelector('[data-field="更多说明"]')).toBeNull();
    expect(bare.querySelector('img')).toBeNull();
    expect(bare.querySelector('.MuiChip-root')).toBeNull();
    expect(block('调色板').querySelector('img')?.getAttribute('src')).toBe('http://support.test/icons/p.svg');
  });

  it('narrows and ranks the list as the text changes, and suggests the same names', async () => {
    await mountHelp();
    type('旋转');
    await flush(2);
    expect(shown()).toEqual(['三维旋转']);
    expect(screen.getAllByRole('option').map((o) => o.textContent)).toEqual(['三维旋转']);
    type('配色');
    await flush(2);
    expect(shown()).toEqual(['调色板']);
    type('没有的功能');
    await flush(2);
    expect(shown()).toEqual([]);
    expect(screen.getByText(i18n.t('Nothing here yet'))).toBeTruthy();
    type('');
    await flush(2);
    expect(shown()).toEqual(['调色板', '图层调整', '三维旋转']);
  });

  it('retries a failed fetch three times, 1, 2 and 4 seconds after the failures', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    let calls = 0;
    answer = () => (++calls <= 3 ? failed() : ok());
    await mountHelp();
    expect(requests).toHaveLength(1);
    expect(shown()).toEqual([]);
    for (const [wait, expected] of [
      [999, 1],
      [1, 2],
      [1999, 2],
      [1, 3],
      [3999, 3],
      [1, 4],
    ] as const) {
      await act(async () => {
        await vi.advanceTimersByTimeAsync(wait);
      });
      await flush(3);
      expect(requests).toHaveLength(expected);
    }
    // The reply's render waits on short timers of its own.
    await act(async () => {
      await vi.advanceTimersByTimeAsync(100);
    });
    expect(shown()).toEqual(['调色板', '图层调整', '三维旋转']);
  });

  it('after four failures shows the error state, from which a retry loads', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    answer = failed;
    await mountHelp();
    for (let waited = 0; waited < 8000; waited += 500) {
      await act(async () => {
        await vi.advanceTimersByTimeAsync(500);
      });
      await flush(3);
    }
    await flush();
    expect(requests).toHaveLength(4);
    expect(shown()).toEqual([]);
    answer = () => ok();
    fireEvent.click(document.getElementById('help-retry') as HTMLElement);
    await flush();
    expect(shown()).toEqual(['调色板', '图层调整', '三维旋转']);
  });

  it('refetches when the window regains focus, in the language then in force, not on a language change', async () => {
    await mountHelp();
    await act(() => i18n.changeLanguage('en'));
    await flush();
    expect(requests).toEqual([{ lang: 'zh' }]);
    answer = () => ok([{ 名称: 'Palettes', 位置: 'Ribbon' }]);
    act(() => {
      window.dispatchEvent(new Event('visibilitychange'));
    });
    await flush();
    expect(requests).toEqual([{ lang: 'zh' }, { lang: 'en' }]);
    expect(shown()).toEqual(['Palettes']);
  });

  it('refetches when the window is activated while it stays visible, once when shown and activated together', async () => {
    await mountHelp();
    expect(requests).toHaveLength(1);
    answer = () => ok([{ 名称: '新功能', 位置: '功能区' }]);
    act(() => {
      window.dispatchEvent(new Event('focus'));
    });
    await flush();
    expect(requests).toHaveLength(2);
    expect(shown()).toEqual(['新功能']);
    // Shown and activated at the same moment: one fetch, not two.
    act(() => {
      window.dispatchEvent(new Event('visibilitychange'));
      window.dispatchEvent(new Event('focus'));
    });
    await flush();
    expect(requests).toHaveLength(3);
  });

  it('a return while the last catalogue is cached shows it at once, while a fresh one is fetched', async () => {
    await mountHelp();
    cleanup();
    let release: () => void = () => undefined;
    answer = () =>
      new Promise<HttpResponse>((done) => {
        release = () => done(ok([{ 名称: '新功能', 位置: '功能区' }]));
      });
    await mountHelp();
    expect(shown()).toEqual(['调色板', '图层调整', '三维旋转']);
    expect(requests).toHaveLength(2);
    await act(async () => release());
    await flush();
    expect(shown()).toEqual(['新功能']);
  });

  it('a catalogue longer than the first screen shows every block, in order, and a search still ranks them all', async () => {
    const names = Array.from({ length: FIRST_BLOCKS + 3 }, (_, i) => `功能${i + 1}`);
    answer = () => ok(names.map((名称) => ({ 名称, 位置: '功能区' })));
    await mountHelp();
    expect(shown()).toEqual(names);
    type(names[names.length - 1]!);
    await flush();
    expect(shown()).toEqual([names[names.length - 1]]);
  });

  it('stays without entries while the reply is no catalogue', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    answer = () => ({ status: 200, headers: {}, body: '{"message":"maintenance"}' });
    await mountHelp();
    expect(shown()).toEqual([]);
    expect(document.querySelector('[data-page="Help"] [aria-busy="true"]')).toBeTruthy();
  });
});
