// What a person waits for with the window in front of them: the add-in's
// toolbar press (the route message to the pages, then the show command to the
// host) until the window is on screen with the tool's main control drawn and
// enabled. Cold is the window's first show after start (one host start per
// tool), warm the next one after the window was hidden and had moved to its
// other page. Beside it the floor program (lumora_floor with
// LUMORA_FLOOR_SHOWN=1: a bare web view shown on the same messages, its page
// swapping in a new form with a button), timed the same way. Figures, not
// pass/fail. Each cold figure is the first window its program shows: the
// first show in a process pays for the window's native surface and its
// drawing set-up, which a second window then finds ready.
//   part of scripts/bench-tools (SKIP_SHOWN=1 leaves it out)
//
// "Drawn" is read from the page's frames: the frame callback after the first
// one in which the document was visible and the control usable, so the frame
// that shows the control has been handed to the compositor. A hidden window
// runs no frames, so nothing counts before the window is shown.
// RUNS=<n> rounds (default 1); SETTLE_MS=<ms> wait after start (default
// 3000); TOOLS=<name>,<name> only those; TRACE=1 prints when the control
// entered the document, the window became visible, its first frame ran and
// the control was first usable in a shown frame; BENCH_TABLE=<file> gets the
// rows.

import { spawn, type ChildProcess } from 'node:child_process';
import { appendFileSync, existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer, { type Browser, type Page } from 'puppeteer-core';
import { freePort, Harness } from '../src/harness.js';
import { signInThroughStore } from '../src/material.js';
import { waitFor } from '../src/wait.js';
import { elsewhere, goTo, median, PREFIX, settle, TOOL_PAGES, type ToolPage } from './toolPages.js';

const RUNS = Number(process.env.RUNS ?? 1);
const SETTLE_MS = Number(process.env.SETTLE_MS ?? 3000);
const ONLY = process.env.TOOLS ? new Set(process.env.TOOLS.split(',').map((n) => n.trim())) : null;
const TIMED = ONLY ? TOOL_PAGES.filter((t) => ONLY.has(t.name)) : TOOL_PAGES;
const repo = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const floorBinary = join(
  dirname(process.env.LUMORA_HOST_BINARY ?? join(repo, 'build', 'host', 'lumora')),
  'lumora_floor',
);
const START_PAGE: Record<string, string> = { main: '4', secondary: 'about' };
// The add-in's commands to the host: show a window, hide both.
const SHOW = { main: '00', secondary: '01' } as const;
const HIDE_BOTH = '1';

const fmt = (ms: number) => (Number.isNaN(ms) ? '-' : ms.toFixed(0));

// Runs in the page, as text (see toolPages.ts).
const WATCHER = `(w) => {
  window.__shown = null;
  const stamp = () => performance.timeOrigin + performance.now();
  const usable = (el) => {
    if (!el || el.disabled || el.getAttribute('aria-disabled') === 'true' || (!w.coveredOk && el.closest('[inert]'))) return false;
    const r = el.getBoundingClientRect();
    return r.width > 0 && r.height > 0 && r.bottom > 0 && r.right > 0 &&
      r.top < innerHeight && r.left < innerWidth && getComputedStyle(el).visibility !== 'hidden';
  };
  let seen = null;
  // When the window became visible and the control entered the document (TRACE=1 prints them).
  const trace = {};
  const onVisible = () => {
    if (document.visibilityState === 'visible' && trace.visible === undefined) trace.visible = stamp();
  };
  document.addEventListener('visibilitychange', onVisible);
  const watchDom = () => {
    if (trace.path === undefined && w.path !== null && location.pathname === w.path) trace.path = stamp();
    if (trace.loading === undefined && trace.path !== undefined && document.querySelector('[data-page-loading]'))
      trace.loading = stamp();
    if (trace.el === undefined && document.querySelector(w.control)) trace.el = stamp();
    if (trace.el === undefined) setTimeout(watchDom, 2);
  };
  watchDom();
  const check = () => {
    if (trace.frame === undefined) trace.frame = stamp();
    if (seen !== null) {
      document.removeEventListener('visibilitychange', onVisible);
      window.__shown = { seen, drawn: stamp(), trace };
      return;
    }
    if (document.visibilityState === 'visible' && (w.path === null || location.pathname === w.path) &&
        !document.querySelector('[data-page-loading]') && usable(document.querySelector(w.control))) seen = stamp();
    requestAnimationFrame(check);
  };
  requestAnimationFrame(check);
}`;

interface Sender {
  toPages(text: string): Promise<unknown>;
  toHost(text: string): Promise<unknown>;
}

/** The toolbar press: route message, then show; answers ms until the control's frame is drawn. */
async function press(
  page: Page,
  send: Sender,
  route: string,
  show: string,
  watch: { path: string | null; control: string; coveredOk: boolean },
): Promise<number> {
  await page.evaluate(`(${WATCHER})(${JSON.stringify(watch)})`);
  const sent = Date.now();
  await send.toPages(route);
  await send.toHost(show);
  const deadline = Date.now() + 30_000;
  for (;;) {
    const found = (await page.evaluate('window.__shown')) as {
      seen: number;
      drawn: number;
      trace: Record<string, number>;
    } | null;
    if (found) {
      if (process.env.TRACE) {
        const steps = Object.entries(found.trace).map(([k, v]) => `${k} ${fmt(v - sent)}`);
        console.error(
          `  ${route}: ${steps.join(', ')}, usable ${fmt(found.seen - sent)}, drawn ${fmt(found.drawn - sent)} ms`,
        );
      }
      return found.drawn - sent;
    }
    if (Date.now() > deadline) throw new Error(`nothing drawn for ${route} within 30 s`);
    await settle(10);
  }
}

async function oursOnce(tool: ToolPage): Promise<{ cold: number; warm: number }> {
  const h = await Harness.start();
  try {
    await waitFor('the pages to connect', async () => (await h.connections()).some((c) => c.kind === 'page'), {
      timeoutMs: 20_000,
    });
    await signInThroughStore(h);
    if (START_PAGE[tool.window] === tool.route) await goTo(h, tool.window, elsewhere(tool));
    await settle(SETTLE_MS);
    const send: Sender = { toPages: (t) => h.sendToPages(t), toHost: (t) => h.sendToHost(t) };
    const watch = { path: `/${tool.route}`, control: tool.control, coveredOk: tool.coveredOk === true };
    const text = `${PREFIX[tool.window]}${tool.route}`;
    const page = h.page(tool.window);
    const cold = await press(page, send, text, SHOW[tool.window], watch);
    await settle();
    await h.sendToHost(HIDE_BOTH);
    await h.waitForVisibility(tool.window, 'hidden');
    await goTo(h, tool.window, elsewhere(tool));
    await settle();
    const warm = await press(page, send, text, SHOW[tool.window], watch);
    return { cold, warm };
  } finally {
    await h.close();
  }
}

/** A child process in its own group, ended with it. */
function start(bin: string, args: string[], cwd: string, env: NodeJS.ProcessEnv): ChildProcess {
  const child = spawn(bin, args, { cwd, env, detached: true, stdio: ['ignore', 'pipe', 'pipe'] });
  child.stdout?.resume();
  child.stderr?.resume();
  return child;
}

function stop(child: ChildProcess): void {
  if (child.pid !== undefined && child.exitCode === null) {
    try {
      process.kill(-child.pid, 'SIGTERM');
    } catch {
      // already gone
    }
  }
}

/**
 * The floor program: the view `first` cold (the first window the program
 * shows, as each of our cold figures is), then warm.
 */
async function floorOnce(first: 0 | 1): Promise<{ cold: number; warm: number[] }> {
  const simDir = join(repo, 'tools', 'addin-simulator');
  const sim = start(
    join(simDir, 'node_modules', '.bin', 'tsx'),
    ['src/main.ts', '--ws-port', '0', '--console-port', '0', '--show-on-connect', '0', '--verbose', '0'],
    simDir,
    { ...process.env },
  );
  const work = mkdtempSync(join(tmpdir(), 'lumora-floor-shown-'));
  let floor: ChildProcess | null = null;
  let browser: Browser | null = null;
  try {
    const ready = await new Promise<{ ports: { ws: number }; urls: { admin: string } }>((ok, fail) => {
      let out = '';
      sim.stdout?.on('data', (d: Buffer) => {
        out += d.toString();
        const line = out.split('\n').find((l) => l.startsWith('{'));
        if (line) ok(JSON.parse(line));
      });
      sim.once('exit', (code) => fail(new Error(`the add-in simulator ended (${code})`)));
    });
    const admin = ready.urls.admin;
    const post = async (to: string, text: string) => {
      const res = await fetch(`${admin}/send`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ to, text }),
      });
      if (!res.ok) throw new Error(`send to ${to}: ${res.status}`);
    };
    const send: Sender = { toPages: (t) => post('pages', t), toHost: (t) => post('host', t) };
    const devtools = await freePort();
    floor = start(floorBinary, [], work, {
      ...process.env,
      LUMORA_ADDIN_PORT: String(ready.ports.ws),
      LUMORA_FLOOR_SHOWN: '1',
      QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${devtools}`,
      QTWEBENGINE_CHROMIUM_FLAGS: process.env.QTWEBENGINE_CHROMIUM_FLAGS ?? '--no-sandbox --ignore-gpu-blocklist',
      XDG_DATA_HOME: join(work, 'data'),
      XDG_CACHE_HOME: join(work, 'cache'),
    });
    await waitFor(
      'the floor to connect',
      async () => {
        const res = await fetch(`${admin}/connections`).catch(() => null);
        const conns = res ? ((await res.json()) as { kind: string }[]) : [];
        return conns.filter((c) => c.kind === 'page').length >= 2 && conns.some((c) => c.kind === 'host');
      },
      { timeoutMs: 20_000 },
    );
    browser = await puppeteer.connect({ browserURL: `http://127.0.0.1:${devtools}`, defaultViewport: null });
    const pageOf = async (w: string): Promise<Page> => {
      const target = await browser!.waitForTarget((t) => t.type() === 'page' && t.url().includes(`?w=${w}`));
      const page = await target.page();
      if (!page) throw new Error(`no floor page ?w=${w}`);
      return page;
    };
    const views = [
      { page: await pageOf('1'), route: '1tool', show: SHOW.main },
      { page: await pageOf('4'), route: '4tool', show: SHOW.secondary },
    ];
    await settle(SETTLE_MS);
    const watch = { path: null, control: '#floor-control', coveredOk: false };
    const cold = await press(views[first]!.page, send, views[first]!.route, views[first]!.show, watch);
    await settle();
    await send.toHost(HIDE_BOTH);
    await settle();
    const warm = [await press(views[first]!.page, send, views[first]!.route, views[first]!.show, watch)];
    return { cold, warm };
  } finally {
    await browser?.disconnect().catch(() => undefined);
    if (floor) stop(floor);
    stop(sim);
    await settle(500);
    rmSync(work, { recursive: true, force: true });
  }
}

if (!existsSync(floorBinary)) throw new Error(`${floorBinary} not built (make build)`);
const floorCold: number[] = [];
const floorWarm: number[] = [];
const ours = new Map<string, { cold: number[]; warm: number[] }>();
for (let run = 0; run < RUNS; run++) {
  // The floor between the tools, so that both see the machine alike.
  for (const [i, tool] of TIMED.entries()) {
    if (i % 5 === 0) {
      for (const first of [0, 1] as const) {
        const f = await floorOnce(first);
        floorCold.push(f.cold);
        floorWarm.push(...f.warm);
      }
    }
    const o = await oursOnce(tool);
    const got = ours.get(tool.name) ?? { cold: [], warm: [] };
    got.cold.push(o.cold);
    got.warm.push(o.warm);
    ours.set(tool.name, got);
  }
  console.error(`run ${run + 1}/${RUNS} done`);
}

const fc = median(floorCold);
const fw = median(floorWarm);
console.log(`toolbar press to the control drawn in the shown window (median of ${RUNS} rounds; ms):`);
console.log(
  `  ${'floor'.padEnd(24)} cold ${fmt(fc).padStart(5)}  warm ${fmt(fw).padStart(5)}   all cold ${floorCold.map(fmt).join(' ')} | all warm ${floorWarm.map(fmt).join(' ')}`,
);
const rows: string[] = [];
for (const tool of TIMED) {
  const got = ours.get(tool.name);
  if (!got) continue;
  const c = median(got.cold);
  const w = median(got.warm);
  const over = c > 1.3 * fc || w > 50 ? '  over' : '';
  console.log(
    `  ${tool.name.padEnd(24)} cold ${fmt(c).padStart(5)} (${(c / fc).toFixed(2)}x floor)  warm ${fmt(w).padStart(5)}   all ${got.cold.map(fmt).join(' ')} | ${got.warm.map(fmt).join(' ')}${over}`,
  );
  rows.push(
    `shown ${tool.name} cold / floor (goal 1.3x)\t${fmt(fc)}\t${fmt(c)}\tms`,
    `shown ${tool.name} warm (goal)\t50\t${fmt(w)}\tms`,
  );
}
rows.push(`shown floor warm (for the warm rows)\t50\t${fmt(fw)}\tms`);
if (process.env.BENCH_TABLE) appendFileSync(process.env.BENCH_TABLE, rows.map((r) => `${r}\n`).join(''));
