// Loads the code of the pages a window can be sent to while the window has
// nothing else to do (idle, and no input from the user for a while), so that
// the add-in's route message finds the page's code already there and the
// router renders it without suspending (a suspended page waits out React's
// reveal throttle, some 300 ms). It starts only once the start page has
// rendered and a quiet spell has passed (start-up keeps the renderer to
// itself), and loads one chunk per idle period, in the order given. A chunk
// that fails to load is left for the router to load (and report) on the visit.

import type { PageDefinition } from '../components/page';
import { logError, type WindowName } from '../host';
import { preloadPage } from './registry';

/** Runs `task` when the renderer is idle (or after `timeoutMs` at the latest); answers a cancel. */
export type IdleRunner = (task: () => void, timeoutMs: number) => () => void;
/** Runs `task` after `ms`; answers a cancel. */
export type Timer = (task: () => void, ms: number) => () => void;

export interface PrefetchOptions {
  /** Quiet spell after the start page rendered before the first chunk. */
  delayMs?: number;
  /** Longest wait for an idle period before a chunk loads anyway. */
  idleTimeoutMs?: number;
  idle?: IdleRunner;
  timer?: Timer;
  /** Loads a page's own chunk; by default its definition's `load`. */
  loadPage?: (page: PageDefinition) => Promise<unknown>;
  /** Told of a chunk that could not be loaded. */
  onError?: (page: PageDefinition, err: unknown) => void;
  /** When the user last acted in the window (ms on `now`'s clock). */
  lastActivity?: () => number;
  /** No chunk loads within this long of the user's last act. */
  quietMs?: number;
  now?: () => number;
}

export const PREFETCH_DELAY_MS = 2000;
export const PREFETCH_IDLE_TIMEOUT_MS = 3000;
export const PREFETCH_QUIET_MS = 3000;

const browserIdle: IdleRunner = (task, timeoutMs) => {
  if (typeof window.requestIdleCallback === 'function') {
    const id = window.requestIdleCallback(task, { timeout: timeoutMs });
    return () => window.cancelIdleCallback(id);
  }
  const id = window.setTimeout(task, 1);
  return () => window.clearTimeout(id);
};

const browserTimer: Timer = (task, ms) => {
  const id = window.setTimeout(task, ms);
  return () => window.clearTimeout(id);
};

/** The pages a window is sent to: those declared for it. */
export function pagesOfWindow(pages: readonly PageDefinition[], which: WindowName): PageDefinition[] {
  return pages.filter((p) => p.window === which);
}

/**
 * Loads the chunks of `pages` one idle period at a time, starting `delayMs`
 * after the call. Answers a function that stops what has not started.
 */
export function prefetchPages(pages: readonly PageDefinition[], options: PrefetchOptions = {}): () => void {
  const {
    delayMs = PREFETCH_DELAY_MS,
    idleTimeoutMs = PREFETCH_IDLE_TIMEOUT_MS,
    idle = browserIdle,
    timer = browserTimer,
    loadPage = (page) => page.load(),
    onError,
    lastActivity = () => -Infinity,
    quietMs = PREFETCH_QUIET_MS,
    now = () => performance.now(),
  } = options;
  // Each page's chunk, then what it fetches right after mounting.
  const queue = pages.flatMap((page) => [
    { page, load: () => loadPage(page) },
    ...(page.warm ? [{ page, load: page.warm }] : []),
  ]);
  let stopped = false;
  let cancel: () => void = () => undefined;

  const next = (): void => {
    if (stopped) return;
    const item = queue[0];
    if (!item) return;
    cancel = idle(() => {
      if (stopped) return;
      // The user is at work in the window: the page in use keeps the thread.
      const wait = quietMs - (now() - lastActivity());
      if (wait > 0) {
        cancel = timer(next, wait);
        return;
      }
      queue.shift();
      let loading: Promise<unknown>;
      try {
        loading = item.load();
      } catch (err) {
        loading = Promise.reject(err);
      }
      // Never rejects: a failure is told to onError, and the queue goes on.
      void loading
        .then(
          () => undefined,
          (err: unknown) => onError?.(item.page, err),
        )
        .catch(() => undefined)
        .then(next);
    }, idleTimeoutMs);
  };

  cancel = timer(next, delayMs);
  return () => {
    stopped = true;
    cancel();
  };
}

/**
 * Starts prefetching the pages of this window (called once its first page is
 * on screen); answers a stop. Unit tests render pages without it.
 */
export function prefetchWindowPages(pages: readonly PageDefinition[], which: WindowName): () => void {
  if (import.meta.env.MODE === 'test') return () => undefined;
  let last = -Infinity;
  const acted = (): void => {
    last = performance.now();
  };
  for (const type of ACTIVITY) window.addEventListener(type, acted, { capture: true, passive: true });
  const stop = prefetchPages(pagesOfWindow(pages, which), {
    // Kept where the router finds it, so the first visit renders the page at
    // once instead of suspending on a chunk that is already there.
    loadPage: (page) => preloadPage(page.path),
    onError: (page, err) => logError('pages', `prefetching the ${page.name} page failed`, err),
    lastActivity: () => last,
  });
  return () => {
    stop();
    for (const type of ACTIVITY) window.removeEventListener(type, acted, { capture: true });
  };
}

/**
 * What counts as the user acting in the window. The window coming into view
 * (or going) counts too: a chunk that waited for idle time while the window
 * was hidden would otherwise load in the first idle time after the shown
 * page's first frame, and hold up the page the user has just opened.
 */
const ACTIVITY = ['pointerdown', 'keydown', 'wheel', 'click', 'visibilitychange'] as const;
