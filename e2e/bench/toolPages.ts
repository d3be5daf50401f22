// The tool pages the add-in opens by route message, what counts as each one
// being usable, and the page-side watcher the tool benchmarks share.

import type { Page } from 'puppeteer-core';
import { Harness, type WindowLabel } from '../src/harness.js';
import { signInThroughStore } from '../src/material.js';
import { waitFor } from '../src/wait.js';

export interface ToolPage {
  /** Page name, as in the page's data-page attribute. */
  name: string;
  window: WindowLabel;
  /** Route after the window's prefix ("1" main, "4" secondary). */
  route: string;
  /** The page's main control: usable once it is on screen and enabled. */
  control: string;
  /** Targets, route message to usable, in ms. */
  coldMs: number;
  warmMs: number;
  /** The viewer engine's readiness is timed too, with this target. */
  engineMs?: number;
  /** The route reloads the document (the feedback page). */
  reloads?: boolean;
  /** The control counts while covered (smart selection waits for shapes behind an overlay). */
  coveredOk?: boolean;
}

// Most tools share the targets: usable within 250 ms of the route message
// cold and 50 ms warm.
const TARGETS = { coldMs: 250, warmMs: 50 };

export const TOOL_PAGES: readonly ToolPage[] = (
  [
    {
      name: 'Palettes',
      window: 'main',
      route: '0',
      control: '[data-page="Palettes"] [data-color]',
    },
    { name: 'PaletteGenerator', window: 'main', route: '1', control: '[data-use-shape]' },
    { name: 'Randomizer', window: 'main', route: '2', control: '#randomizer-run' },
    {
      name: 'SmartSelection',
      window: 'main',
      route: '3',
      control: '#smart-selection-select',
      coveredOk: true,
    },
    { name: 'Profile', window: 'main', route: '5', control: '#change-password' },
    { name: 'PersonalSpace', window: 'main', route: '6', control: '[data-testid="to-upload"]' },
    { name: 'UploadImg', window: 'main', route: '7', control: '[data-testid="fetch-slide"]' },
    {
      name: 'OnlineMaterial',
      window: 'main',
      route: 'online_material',
      control: '[data-page="OnlineMaterial"] [data-category]',
    },
    {
      name: 'Uploader',
      window: 'main',
      route: 'uploader',
      control: '[data-testid="image-dropzone"]',
    },
    { name: 'SmartErase', window: 'main', route: 'a1', control: '#erase-use-shape' },
    {
      name: 'ProteinVisualization',
      window: 'main',
      route: 'a2',
      control: '[data-action="browse"]',
      coldMs: 400,
      warmMs: 50,
      engineMs: 1000,
    },
    { name: 'Setting', window: 'secondary', route: 'setting', control: '#switch-color' },
    {
      name: 'Feedback',
      window: 'secondary',
      route: 'feedback',
      control: '#feedback-submit',
    },
    { name: 'About', window: 'secondary', route: 'about', control: '#check-update' },
    { name: 'Help', window: 'secondary', route: 'help', control: '#help-search' },
  ] as (Omit<ToolPage, 'coldMs' | 'warmMs'> & Partial<ToolPage>)[]
).map((tool) => ({ ...TARGETS, ...tool }));

export const PREFIX: Record<WindowLabel, string> = { main: '1', secondary: '4' };

/**
 * A page of the window to step to between two opens of `tool`: the window's
 * start page, whose code every start loads anyway (for the about page, the
 * secondary window's start page itself, the help page: time it before).
 */
export function elsewhere(tool: ToolPage): string {
  if (tool.window === 'main') return '4';
  return tool.route === 'about' ? 'help' : 'about';
}

// Runs in the page (as text: the test compiler would give named functions a
// helper the page lacks). Watches, frame by frame, for the control of the
// route to be on screen and enabled, and for the viewer engine when asked;
// leaves the wall-clock times in window.__toolUsable.
const WATCHER = `(w) => {
  window.__toolUsable = null;
  const stamp = () => performance.timeOrigin + performance.now();
  const usable = (el) => {
    if (!el || el.disabled || el.getAttribute('aria-disabled') === 'true' || (!w.coveredOk && el.closest('[inert]'))) return false;
    const r = el.getBoundingClientRect();
    return r.width > 0 && r.height > 0 && r.bottom > 0 && r.right > 0 &&
      r.top < innerHeight && r.left < innerWidth && getComputedStyle(el).visibility !== 'hidden';
  };
  // A viewer area without the engine attribute has its engine in the page's own code.
  const engineReady = () => {
    const area = document.querySelector('[data-viewer-area]');
    return !!area && (!area.hasAttribute('data-engine') || area.getAttribute('data-engine') === 'ready');
  };
  let page = null;
  let engine = null;
  // When the route, the page and the control first appeared (TRACE=1 prints them).
  const trace = {};
  const check = () => {
    if (trace.path === undefined && location.pathname === w.path) trace.path = stamp();
    if (trace.frame === undefined && location.pathname === w.path && document.querySelector('[data-page]')) trace.frame = stamp();
    if (trace.el === undefined && document.querySelector(w.control)) trace.el = stamp();
    if (location.pathname === w.path && !document.querySelector('[data-page-loading]')) {
      if (page === null && usable(document.querySelector(w.control))) page = stamp();
      if (w.engine && engine === null && page !== null && engineReady()) engine = stamp();
    }
    if (page !== null && (!w.engine || engine !== null)) {
      window.__toolUsable = { page, engine, origin: performance.timeOrigin, trace };
      return;
    }
    requestAnimationFrame(check);
  };
  requestAnimationFrame(check);
}`;

function watcherArgs(tool: ToolPage): string {
  return JSON.stringify({
    path: `/${tool.route}`,
    control: tool.control,
    engine: tool.engineMs !== undefined,
    coveredOk: tool.coveredOk === true,
  });
}

function sleep(ms: number): Promise<void> {
  return new Promise((r) => setTimeout(r, ms));
}

/** What the watcher leaves in the page: wall-clock times. */
interface Usable {
  page: number;
  engine: number | null;
  origin: number;
  trace: Record<string, number>;
}

export interface OpenTime {
  /** Route message to usable, ms. */
  page: number;
  /** Route message to the viewer engine ready, ms (viewer page only). */
  engine?: number;
}

/**
 * Sends the route message of `tool` as the add-in does and answers the time
 * from the send to the page being usable (and its engine ready).
 */
export async function openTool(h: Harness, tool: ToolPage, timeoutMs = 30_000): Promise<OpenTime> {
  const page: Page = h.page(tool.window);
  let script: { identifier: string } | null = null;
  if (tool.reloads) {
    // The route reloads the document: the watcher starts with the new one.
    script = await page.evaluateOnNewDocument(`(${WATCHER})(${watcherArgs(tool)})`);
  } else {
    await page.evaluate(`(${WATCHER})(${watcherArgs(tool)})`);
  }
  const sent = Date.now();
  await h.sendToPages(`${PREFIX[tool.window]}${tool.route}`);
  try {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      let found: Usable | null = null;
      try {
        found = (await page.evaluate('window.__toolUsable')) as Usable | null;
      } catch (err) {
        // Between two documents.
        if (!/destroyed|detached|navigat|timed out/i.test(String(err))) throw err;
      }
      if (found && (!tool.reloads || found.origin > sent)) {
        if (process.env.TRACE) {
          const steps = Object.entries(found.trace).map(([k, v]) => `${k} ${Math.round(v - sent)}`);
          console.error(`  ${tool.name}: ${steps.join(', ')} ms`);
        }
        return {
          page: found.page - sent,
          ...(found.engine !== null ? { engine: found.engine - sent } : {}),
        };
      }
      if (Date.now() > deadline) throw new Error(`${tool.name} was not usable within ${timeoutMs} ms`);
      await sleep(20);
    }
  } finally {
    if (script) await page.removeScriptToEvaluateOnNewDocument(script.identifier);
  }
}

/** Sends a route message to a window and waits until its page is there (untimed). */
export async function goTo(h: Harness, window: WindowLabel, route: string, timeoutMs = 30_000): Promise<void> {
  const page = h.page(window);
  await h.sendToPages(`${PREFIX[window]}${route}`);
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    try {
      const there = await page.evaluate(
        `location.pathname === ${JSON.stringify(`/${route}`)} && !!document.querySelector('[data-page]') && !document.querySelector('[data-page-loading]')`,
      );
      if (there) return;
    } catch (err) {
      if (!/destroyed|detached|navigat/i.test(String(err))) throw err;
    }
    if (Date.now() > deadline) throw new Error(`the ${window} window did not reach /${route}`);
    await sleep(50);
  }
}

/**
 * A page mounts its own add-in connection; a route message sent before the
 * new page's connection is open would be lost. Waits until the window has
 * settled after a page change.
 */
export async function settle(ms = 800): Promise<void> {
  await sleep(ms);
}

export function median(values: readonly number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  if (sorted.length === 0) return NaN;
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid]! : (sorted[mid - 1]! + sorted[mid]!) / 2;
}

/** Starts the host, signs in through the store and shows both windows. */
export async function startShown(): Promise<Harness> {
  const h = await Harness.start();
  try {
    await waitFor('the pages to connect', async () => (await h.connections()).some((c) => c.kind === 'page'), {
      timeoutMs: 20_000,
    });
    await signInThroughStore(h);
    await h.sendToHost('00');
    await h.sendToHost('01');
    await h.waitForVisibility('main', 'visible');
    await h.waitForVisibility('secondary', 'visible');
  } catch (e) {
    await h.close();
    throw e;
  }
  return h;
}
