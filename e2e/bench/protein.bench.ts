// Time from "Load" to the first frame of the loaded structure, for 1HPV and
// 1TII from the archive stand-in: on the protein page in the real host, and
// in a bare page with the same viewer code in the same webview (the other
// window). The ratio is the page's own overhead. Each first load (the
// viewer's start) is taken in a host where nothing was drawn before: the
// engine keeps the shader programs a first load makes for every page of its
// process, so a second page's first load would find them made. Then the
// 3840 x 2160 picture of 1HPV: on the page from the export button (the save
// dialog, asked first, answered at once) until the picture is drawn and its
// write tried, with the page's
// longest frame meanwhile (and over ten idle seconds before it, the machine's
// own share), beside the viewer library's own picture in the bare page.
// Figures, not pass/fail. BENCH_TABLE=<file> appends the picture's rows
// ("figure<TAB>floor or goal<TAB>ours<TAB>unit": the bare page's time beside the
// page's, and the 50 ms goal beside the longest frame).
//   scripts/bench-protein [load|picture]   (builds the bare page, runs this under Xvfb)
// Needs the bare page built into the folder given as the first argument.

import { appendFileSync, createReadStream, existsSync, statSync } from 'node:fs';
import { createServer, type Server } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';
import type { Frame, Page } from 'puppeteer-core';
import { freePort, Harness } from '../src/harness.js';
import { answerDialog, watchChannel } from '../src/pageDialogs.js';
import { waitFor } from '../src/wait.js';

const ENTRIES = ['1hpv', '1tii'] as const;
const WARM_ROUNDS = 3;
const RUN_LIMIT_MS = 900_000;
const only = process.argv[3];
const LOADS = only !== 'picture';
const PICTURE = only !== 'load';

const bareDir = process.argv[2];
if (!bareDir || !existsSync(join(bareDir, 'index.html'))) {
  console.error('usage: protein.bench.ts <folder of the built bare page>');
  process.exit(2);
}

const TYPES: Record<string, string> = { '.html': 'text/html', '.js': 'text/javascript' };

/** Serves the bare page's files on loopback. */
async function serve(dir: string): Promise<{ server: Server; url: string }> {
  const port = await freePort();
  const server = createServer((req, res) => {
    const path = normalize(decodeURIComponent((req.url ?? '/').split('?')[0] ?? '/')).replace(/^(\.\.[/\\])+/, '');
    const file = join(dir, path === '/' ? 'index.html' : path);
    if (!file.startsWith(dir) || !existsSync(file) || !statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'Content-Type': TYPES[extname(file)] ?? 'application/octet-stream' });
    createReadStream(file).pipe(res);
  });
  await new Promise<void>((ok) => server.listen(port, '127.0.0.1', ok));
  return { server, url: `http://127.0.0.1:${port}/` };
}

/**
 * Runs a page-side function (given as text: the test compiler would give
 * named functions a helper the page lacks) and polls for its result, since a
 * load can hold the page longer than one DevTools call waits.
 */
async function runInPage<T = number>(page: Page | Frame, fn: string, arg: unknown): Promise<T> {
  // Started from a timer, so this call returns before the run's first piece of work.
  await page.evaluate(
    `window.__benchResult = undefined;
    setTimeout(() => (${fn})(${JSON.stringify(arg)}).then(
      (v) => { window.__benchResult = { v }; },
      (e) => { window.__benchResult = { e: String(e) }; }), 0);
    undefined`,
  );
  let result: { v?: T; e?: string } | undefined;
  await waitFor(
    'the run to end',
    async () => {
      try {
        result = (await page.evaluate('window.__benchResult')) as typeof result;
      } catch (err) {
        if (!/timed out/i.test(String(err))) throw err;
      }
      return result !== undefined;
    },
    { timeoutMs: RUN_LIMIT_MS, intervalMs: 250 },
  );
  if (result?.e !== undefined || result?.v === undefined) throw new Error(`run failed: ${result?.e}`);
  return result.v;
}

// The protein page: press the browse button, wait for the first frame mark.
const PAGE_LOAD = `() => new Promise((resolve, reject) => {
  const t0 = performance.now();
  document.querySelector('[data-action="browse"]').click();
  const check = () => {
    const mark = performance.getEntriesByName('protein:first-frame').find((m) => m.startTime > t0);
    if (mark) return resolve(mark.startTime - t0);
    if (document.querySelector('[data-viewer-area]')?.getAttribute('data-state') === 'failed')
      return reject(new Error('the load failed'));
    setTimeout(check, 20);
  };
  check();
})`;

const BARE_LOAD = `(a) => window.benchLoad(a.url, 'mmcif')`;

// The protein page's picture: press the export button (the save place is
// asked first and answered at once) and wait until the page has drawn the
// picture and tried to write it, which its notice says (the bench's path is
// no path the host's own dialog handed out, so the write may be refused; the
// picture is drawn either way), noting the longest time between two frames.
const PAGE_PICTURE = `() => new Promise((resolve) => {
  const notices = () => document.querySelectorAll('[data-notice]').length;
  const before = notices();
  let longest = 0;
  let last = performance.now();
  let on = true;
  const frame = () => {
    const now = performance.now();
    longest = Math.max(longest, now - last);
    last = now;
    if (on) requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
  const t0 = performance.now();
  document.querySelector('[data-action="export-picture"]').click();
  const check = () => {
    if (notices() > before) {
      on = false;
      resolve({ ms: performance.now() - t0, longestFrame: longest });
    } else setTimeout(check, 20);
  };
  check();
})`;

const BARE_PICTURE = `() => window.benchPicture()`;

// The page's longest frame while it does nothing, for as long: what the
// machine itself costs the frames (the longest frame above includes it).
const IDLE_MS = 10_000;
const PAGE_IDLE = `(ms) => new Promise((resolve) => {
  let longest = 0;
  let last = performance.now();
  const t0 = last;
  const frame = () => {
    const now = performance.now();
    longest = Math.max(longest, now - last);
    last = now;
    if (now - t0 < ms) requestAnimationFrame(frame);
    else resolve(longest);
  };
  requestAnimationFrame(frame);
})`;

async function typeId(page: Page, id: string): Promise<void> {
  const field = await page.waitForSelector('#protein-id');
  await field?.click({ count: 3 });
  await page.keyboard.press('Backspace');
  await field?.type(id);
}

/** The first load (with the viewer's start), then each entry WARM_ROUNDS times, alternating. */
function plan(): string[] {
  const order: string[] = [ENTRIES[0]];
  for (let r = 0; r < WARM_ROUNDS; r++) order.push(ENTRIES[1], ENTRIES[0]);
  return order;
}

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)] ?? NaN;
}

/**
 * The bare page in the secondary window (shown, so it draws). The window
 * stays on our own page (it refuses to go elsewhere), so the bare page is a
 * frame over it, in the same webview; our page's content policy would refuse
 * the frame, so DevTools sets it aside for this run.
 */
async function openBare(h: Harness, bareUrl: string): Promise<Frame> {
  const secondary = h.page('secondary');
  await h.sendToHost('01');
  await secondary.setBypassCSP(true);
  await secondary.reload({ waitUntil: 'load' });
  await secondary.evaluate((url) => {
    const frame = document.createElement('iframe');
    frame.src = url;
    Object.assign(frame.style, {
      position: 'fixed',
      left: '0',
      top: '0',
      width: '500px',
      height: '500px',
      border: '0',
    });
    frame.style.zIndex = '2147483647';
    document.body.appendChild(frame);
  }, bareUrl);
  let bare: Frame | undefined;
  await waitFor(
    'the bare page',
    async () => {
      bare = secondary.frames().find((f) => f.url().startsWith(bareUrl));
      return (await bare?.evaluate(() => document.title).catch(() => '')) === 'ready';
    },
    { timeoutMs: 60_000 },
  );
  if (!bare) throw new Error('no bare page');
  return bare;
}

/** Where the archive stand-in of `h` serves an entry. */
function entryUrl(h: Harness, id: string): string {
  return `${h.servicesUrl}/archives/pdb/view/${id}.cif`;
}

const { server, url: bareUrl } = await serve(bareDir);
const pageTimes: Record<string, number[]> = {};
const bareTimes: Record<string, number[]> = {};
let pageCold = NaN;
let bareCold = NaN;
let pagePicture = { ms: NaN, longestFrame: NaN };
let pageIdleFrame = NaN;
let barePicture = NaN;
try {
  // The bare page's first load, in a host of its own (see the top of this file).
  if (LOADS) {
    const h = await Harness.start();
    try {
      const bare = await openBare(h, bareUrl);
      bareCold = await runInPage(bare, BARE_LOAD, { url: entryUrl(h, ENTRIES[0]) });
    } finally {
      await h.close();
    }
  }

  const h = await Harness.start();
  try {
    const main = h.page('main');
    await waitFor(
      'the protein page',
      async () => {
        await h.sendToPages('1a2');
        return (await main.$('[data-page="ProteinVisualization"]').catch(() => null)) !== null;
      },
      { timeoutMs: 30_000, intervalMs: 1000 },
    );
    await h.sendToHost('00');
    await h.waitForVisibility('main', 'visible');

    for (const [i, id] of (LOADS ? plan() : [ENTRIES[0]]).entries()) {
      await typeId(main, id);
      const ms = await runInPage(main, PAGE_LOAD, null);
      if (i === 0) pageCold = ms;
      else (pageTimes[id] ??= []).push(ms);
    }
    if (PICTURE) {
      await watchChannel(main);
      await answerDialog(main, 'dialog.save', join(tmpdir(), 'lumora-bench-picture.png'));
      pageIdleFrame = await runInPage(main, PAGE_IDLE, IDLE_MS);
      pagePicture = await runInPage<typeof pagePicture>(main, PAGE_PICTURE, null);
      console.log(`(page picture: ${JSON.stringify(pagePicture)})`);
    }

    // The same loads in the bare page, in this host after the page's: warm
    // against warm (its first load here is the viewer's start, not timed).
    const bare = await openBare(h, bareUrl);
    for (const [i, id] of (LOADS ? plan() : [ENTRIES[0]]).entries()) {
      const ms = await runInPage(bare, BARE_LOAD, { url: entryUrl(h, id) });
      if (i > 0) (bareTimes[id] ??= []).push(ms);
    }
    if (PICTURE) barePicture = await runInPage(bare, BARE_PICTURE, null);
  } finally {
    await h.close();
  }

  const row = (name: string, page: number, bareMs: number) =>
    console.log(
      `  ${name.padEnd(28)} page ${page.toFixed(0).padStart(6)} ms   bare ${bareMs.toFixed(0).padStart(6)} ms   ratio ${(page / bareMs).toFixed(2)}`,
    );
  if (LOADS) {
    console.log('protein page, Load to first frame of the structure (real host vs bare page, same webview):');
    row('1HPV, first (fresh host each)', pageCold, bareCold);
    for (const id of ENTRIES) {
      row(`${id.toUpperCase()}, median of ${WARM_ROUNDS}`, median(pageTimes[id] ?? []), median(bareTimes[id] ?? []));
    }
  }
  if (PICTURE) {
    console.log('protein page, 3840 x 2160 picture of 1HPV (page export vs the viewer library in the bare page):');
    row('picture, drawn and written', pagePicture.ms, barePicture);
    console.log(`  ${'longest frame meanwhile'.padEnd(28)} page ${pagePicture.longestFrame.toFixed(0).padStart(6)} ms`);
    console.log(
      `  ${`longest frame, idle ${IDLE_MS / 1000} s`.padEnd(28)} page ${pageIdleFrame.toFixed(0).padStart(6)} ms`,
    );
    if (process.env.BENCH_TABLE)
      appendFileSync(
        process.env.BENCH_TABLE,
        `4K structure picture (bare page / ours)\t${barePicture.toFixed(0)}\t${pagePicture.ms.toFixed(0)}\tms\n` +
          `longest frame during that picture\t50\t${pagePicture.longestFrame.toFixed(0)}\tms\n`,
      );
  }
} finally {
  server.close();
}
