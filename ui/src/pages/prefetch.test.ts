import { afterEach, describe, expect, it, vi } from 'vitest';
import type { PageDefinition } from '../components/page';
import { pagesOfWindow, prefetchPages, PREFETCH_DELAY_MS, PREFETCH_IDLE_TIMEOUT_MS } from './prefetch';
import { PAGE_DEFINITIONS } from './registry';

/** A page whose chunk load is recorded in `log`; `fail` makes it reject (or throw). */
function page(name: string, log: string[], opts: { fail?: 'reject' | 'throw'; warm?: boolean } = {}): PageDefinition {
  return {
    name,
    path: `/${name}`,
    window: 'main',
    layout: { width: 1, height: 1, center: false },
    titleBar: null,
    load: () => {
      log.push(name);
      if (opts.fail === 'throw') throw new Error(`${name} throws`);
      if (opts.fail === 'reject') return Promise.reject(new Error(`${name} rejects`));
      return Promise.resolve({ default: () => null });
    },
    ...(opts.warm
      ? {
          warm: () => {
            log.push(`${name}:warm`);
            return Promise.resolve();
          },
        }
      : {}),
  };
}

/** Hand-run timer and idle queue: nothing happens until the test says so. */
function scheduler() {
  const timers: { task: () => void; ms: number }[] = [];
  const idles: { task: () => void; timeoutMs: number; cancelled: boolean }[] = [];
  return {
    timers,
    idles,
    timer: (task: () => void, ms: number) => {
      const t = { task, ms };
      timers.push(t);
      return () => timers.splice(timers.indexOf(t), 1);
    },
    idle: (task: () => void, timeoutMs: number) => {
      const entry = { task, timeoutMs, cancelled: false };
      idles.push(entry);
      return () => {
        entry.cancelled = true;
      };
    },
    /** Runs the oldest pending idle task and lets its load settle. */
    async runIdle() {
      const entry = idles.shift();
      if (!entry) throw new Error('no idle task pending');
      if (!entry.cancelled) entry.task();
      for (let i = 0; i < 5; i++) await Promise.resolve();
    },
  };
}

const flush = async () => {
  for (let i = 0; i < 5; i++) await Promise.resolve();
};

describe('prefetchPages', () => {
  it('waits out the quiet spell, then loads one chunk per idle period, each page before what it fetches on mount', async () => {
    const log: string[] = [];
    const s = scheduler();
    prefetchPages([page('a', log), page('b', log, { warm: true }), page('c', log)], {
      timer: s.timer,
      idle: s.idle,
      delayMs: 1234,
      idleTimeoutMs: 777,
    });
    // Start-up: nothing loads and nothing waits for idle yet.
    expect(s.timers.map((t) => t.ms)).toEqual([1234]);
    expect(s.idles).toHaveLength(0);
    expect(log).toEqual([]);

    s.timers[0]!.task();
    expect(log).toEqual([]);
    expect(s.idles.map((i) => i.timeoutMs)).toEqual([777]);

    const seen: string[][] = [];
    while (s.idles.length > 0) {
      await s.runIdle();
      seen.push([...log]);
      // Never more than one idle task waiting: the next is asked for once a load has settled.
      expect(s.idles.length).toBeLessThanOrEqual(1);
    }
    expect(seen).toEqual([['a'], ['a', 'b'], ['a', 'b', 'b:warm'], ['a', 'b', 'b:warm', 'c']]);
  });

  it('goes on past a chunk that rejects or throws, and reports each', async () => {
    const log: string[] = [];
    const s = scheduler();
    const onError = vi.fn();
    const bad = page('bad', log, { fail: 'reject' });
    const worse = page('worse', log, { fail: 'throw' });
    prefetchPages([bad, worse, page('good', log)], { timer: s.timer, idle: s.idle, onError });
    s.timers[0]!.task();
    while (s.idles.length > 0) await s.runIdle();
    expect(log).toEqual(['bad', 'worse', 'good']);
    expect(onError.mock.calls.map(([p, err]) => [(p as PageDefinition).name, (err as Error).message])).toEqual([
      ['bad', 'bad rejects'],
      ['worse', 'worse throws'],
    ]);
  });

  it('a report that throws does not stop the queue', async () => {
    const log: string[] = [];
    const s = scheduler();
    prefetchPages([page('bad', log, { fail: 'reject' }), page('good', log)], {
      timer: s.timer,
      idle: s.idle,
      onError: () => {
        throw new Error('report failed');
      },
    });
    s.timers[0]!.task();
    while (s.idles.length > 0) await s.runIdle();
    expect(log).toEqual(['bad', 'good']);
  });

  it('loads nothing more once stopped, whether during the quiet spell or between chunks', async () => {
    const log: string[] = [];
    const early = scheduler();
    const stopEarly = prefetchPages([page('a', log)], { timer: early.timer, idle: early.idle });
    stopEarly();
    expect(early.timers).toHaveLength(0);

    const late = scheduler();
    const stopLate = prefetchPages([page('a', log), page('b', log)], { timer: late.timer, idle: late.idle });
    late.timers[0]!.task();
    await late.runIdle();
    stopLate();
    while (late.idles.length > 0) await late.runIdle();
    expect(log).toEqual(['a']);
  });

  it('holds each chunk back until the user has left the window alone for the quiet spell', async () => {
    const log: string[] = [];
    const s = scheduler();
    let clock = 10_000;
    let acted = 9_000;
    prefetchPages([page('a', log), page('b', log)], {
      timer: s.timer,
      idle: s.idle,
      now: () => clock,
      lastActivity: () => acted,
      quietMs: 3000,
    });
    s.timers.shift()!.task();
    // Idle, but the user acted a second ago: wait out the other two.
    await s.runIdle();
    expect(log).toEqual([]);
    expect(s.timers.map((t) => t.ms)).toEqual([2000]);
    clock = 12_000;
    s.timers.shift()!.task();
    await s.runIdle();
    expect(log).toEqual(['a']);
    // Another act between two chunks holds the next one back too.
    acted = 12_500;
    clock = 13_000;
    await s.runIdle();
    expect(log).toEqual(['a']);
    expect(s.timers.map((t) => t.ms)).toEqual([2500]);
    clock = 15_500;
    s.timers.shift()!.task();
    await s.runIdle();
    expect(log).toEqual(['a', 'b']);
  });

  it('loads through the given loader (the registry keeps what it loads)', async () => {
    const log: string[] = [];
    const s = scheduler();
    const loadPage = vi.fn((p: PageDefinition) => Promise.resolve(p.name));
    prefetchPages([page('a', log)], { timer: s.timer, idle: s.idle, loadPage });
    s.timers[0]!.task();
    await s.runIdle();
    expect(loadPage.mock.calls.map(([p]) => p.name)).toEqual(['a']);
    expect(log).toEqual([]);
  });
});

describe('prefetchPages with the browser scheduler', () => {
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  it('asks for an idle period with a timeout only after the quiet spell', async () => {
    vi.useFakeTimers();
    const requests: { cb: () => void; timeout: number | undefined }[] = [];
    vi.stubGlobal('requestIdleCallback', (cb: () => void, opts?: { timeout?: number }) => {
      requests.push({ cb, timeout: opts?.timeout });
      return requests.length;
    });
    vi.stubGlobal('cancelIdleCallback', vi.fn());
    const log: string[] = [];
    prefetchPages([page('a', log)]);
    vi.advanceTimersByTime(PREFETCH_DELAY_MS - 1);
    expect(requests).toHaveLength(0);
    vi.advanceTimersByTime(1);
    expect(requests.map((r) => r.timeout)).toEqual([PREFETCH_IDLE_TIMEOUT_MS]);
    expect(log).toEqual([]);
    requests[0]!.cb();
    await flush();
    expect(log).toEqual(['a']);
  });
});

describe('pagesOfWindow', () => {
  it('gives the help window its four pages and the main window every other page', () => {
    const paths = (window: 'main' | 'secondary') => pagesOfWindow(PAGE_DEFINITIONS, window).map((p) => p.path);
    expect(paths('secondary').sort()).toEqual(['/about', '/feedback', '/help', '/setting']);
    const main = paths('main');
    expect(main).toEqual(expect.arrayContaining(['/0', '/1', '/2', '/3', '/5', '/6', '/7', '/a1', '/a2']));
    expect(main).toEqual(expect.arrayContaining(['/online_material', '/uploader', '/4']));
    expect(main.length + paths('secondary').length).toBe(PAGE_DEFINITIONS.length);
  });

  it('does not load the structure viewer engine ahead (it keeps a hidden window busy)', () => {
    const viewer = PAGE_DEFINITIONS.find((p) => p.path === '/a2');
    expect(viewer?.warm).toBeUndefined();
  });
});
