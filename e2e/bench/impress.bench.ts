// What a person waits for beside LibreOffice Impress: a click on a material
// card's insert button in the material library until the picture is on the
// slide, and a click on a palette's "apply" on the Palettes page until the
// three selected shapes carry its colours. The real host, real LibreOffice
// with our extension and the stand-in services, all on loopback under Xvfb;
// the clicks are mouse events in the host's window (CDP input). Figures, not
// a pass/fail test.
//   scripts/bench-impress   (part of scripts/bench)
// IMPRESS_RUNS sets the warm clicks of each (default 7; the figure is their
// median, the cold one is the first click after start).
// BENCH_TABLE=<file> appends "figure<TAB>goal<TAB>ours<TAB>unit" rows.
//
// Where the time goes comes from marks every part sets on the one wall
// clock of the machine: in the page, probes this bench installs (the click
// event, the host calls over the web channel, the link's sends); in the
// extension, its LUMORA_ADDIN_MARKS lines in its log. The end is the
// extension's "insert-done" / "theme-done" mark; the document is then read
// over UNO to check the shapes are there.

import assert from 'node:assert/strict';
import { appendFileSync } from 'node:fs';
import type { ElementHandle, Page } from 'puppeteer-core';
import { Harness } from '../src/harness.js';
import { openImpressTool } from '../src/impress.js';
import { signInThroughStore } from '../src/material.js';
import { waitFor } from '../src/wait.js';

const WARM = Number(process.env.IMPRESS_RUNS ?? 7);
const GOAL_MS = 500;
const GREY = 0xcccccc;

// Runs in the page. Written as text: the test's compiler would give named
// functions a helper the page does not have. Records, in epoch milliseconds,
// every click, every text the page sends on its add-in link, every host
// call over the web channel with its reply, and each time the insertion's
// notice appears.
const PROBES = `() => {
  if (window.__bench) return;
  const b = (window.__bench = { clicks: [], sends: [], calls: {}, notices: [], anchor: 0 });
  // Date.now() against performance.now(): the page's clock set on the wall clock.
  const anchor = () => { b.anchor = Date.now() - performance.now(); };
  anchor();
  document.addEventListener('click', (e) => { anchor(); b.clicks.push(b.anchor + e.timeStamp); }, true);
  const send = WebSocket.prototype.send;
  WebSocket.prototype.send = function (data) {
    if (typeof data === 'string') b.sends.push({ t: b.anchor + performance.now(), code: data.slice(0, 2) });
    return send.call(this, data);
  };
  const transport = window.qt.webChannelTransport;
  const out = transport.send.bind(transport);
  transport.send = (text) => {
    try {
      const m = JSON.parse(text);
      if (Array.isArray(m.args) && m.args.length === 3 && typeof m.args[1] === 'string')
        b.calls[m.args[0]] = { name: m.args[1], sent: b.anchor + performance.now() };
    } catch (e) { console.warn('bench probe: ' + e); }
    out(text);
  };
  const incoming = transport.onmessage;
  transport.onmessage = (msg) => {
    try {
      const m = JSON.parse(msg.data);
      const call = m.type === 1 && Array.isArray(m.args) ? b.calls[m.args[0]] : undefined;
      if (call && call.replied === undefined && m.args.length === 3) call.replied = b.anchor + performance.now();
    } catch (e) { console.warn('bench probe: ' + e); }
    incoming.call(transport, msg);
  };
  let shown = false;
  new MutationObserver(() => {
    const now = document.querySelector('[data-download-notice="inserted"]') !== null;
    if (now && !shown) b.notices.push(b.anchor + performance.now());
    shown = now;
  }).observe(document.body, { childList: true, subtree: true, attributes: true });
}`;

interface PageMarks {
  clicks: number[];
  sends: { t: number; code: string }[];
  calls: Record<string, { name: string; sent: number; replied?: number }>;
  notices: number[];
}

interface Mark {
  name: string;
  t: number;
  fields: Record<string, string>;
}

/** The extension's marks in its log ("mark NAME SECONDS key=value ..."), times in epoch milliseconds. */
function marksOf(log: string): Mark[] {
  const out: Mark[] = [];
  for (const line of log.split('\n')) {
    const m = / lumora_impress\.marks mark (\S+) (\d+\.\d+)((?: \S+=\S*)*)$/.exec(line);
    if (!m) continue;
    const fields = Object.fromEntries(
      m[3]!
        .trim()
        .split(' ')
        .filter(Boolean)
        .map((kv) => kv.split('=') as [string, string]),
    );
    out.push({ name: m[1]!, t: Number(m[2]) * 1000, fields });
  }
  return out;
}

async function pageMarks(page: Page): Promise<PageMarks> {
  return (await page.evaluate('window.__bench')) as PageMarks;
}

/** The first extension mark `name` at or after `t` (with the wire code `code`, for "received"). */
function markAfter(marks: Mark[], name: string, t: number, what: string, code?: string): Mark {
  const m = marks.find((x) => x.name === name && x.t >= t && (code === undefined || x.fields.code === code));
  if (!m) throw new Error(`no "${name}" mark after the ${what} click`);
  return m;
}

async function waitForMark(h: Harness, name: string, after: number, what: string): Promise<Mark[]> {
  let marks: Mark[] = [];
  await waitFor(
    `the extension's "${name}" mark after the ${what} click`,
    async () => {
      marks = marksOf(await h.impress.log());
      return marks.some((m) => m.name === name && m.t >= after);
    },
    { timeoutMs: 20_000, intervalMs: 20 },
  );
  return marks;
}

type Split = [string, number][];

/** A material from the library: click on its insert button to the picture on the slide. */
async function insertOnce(h: Harness, card: string): Promise<Split> {
  const page = h.page('main');
  await h.impress.clear();
  // The notice of the previous insertion closes first, so that this one's can be seen.
  await page.waitForSelector('[data-download-notice]', { hidden: true, timeout: 15_000 });
  await page.hover(card);
  const before = await pageMarks(page);
  const t0 = Date.now();
  await page.click(`${card} [data-testid="insert-button"]`);
  const marks = await waitForMark(h, 'insert-done', t0 - 5, 'insert');
  await page.waitForSelector('[data-download-notice="inserted"]', { timeout: 15_000 });
  const slide = await h.impress.slide();
  assert.ok(
    slide.shapes.some((s) => s.type === 'GraphicObjectShape'),
    'the picture is on the slide',
  );
  const p = await pageMarks(page);
  const click = p.clicks[p.clicks.length - 1]!;
  assert.ok(p.clicks.length > before.clicks.length && click >= t0 - 5, 'the page saw the click');
  const sent = p.sends.find((s) => s.code === '07' && s.t >= click);
  if (!sent) throw new Error('the page sent no insertion');
  const calls = Object.values(p.calls).filter((c) => c.name === 'http.fetch' && c.sent >= click && c.sent <= sent.t);
  const profile = calls[0];
  const received = markAfter(marks, 'received', click, 'insert', '07');
  const main = markAfter(marks, 'insert-main', click, 'insert');
  const fetchStart = markAfter(marks, 'fetch-start', click, 'insert');
  const fetchDone = markAfter(marks, 'fetch-done', click, 'insert');
  const insertStart = markAfter(marks, 'insert-start', click, 'insert');
  const done = markAfter(marks, 'insert-done', click, 'insert');
  const split: Split = [];
  if (profile?.replied !== undefined) {
    split.push(['page: click to the profile request', profile.sent - click]);
    split.push(['host: profile refresh (http.fetch round trip)', profile.replied - profile.sent]);
    split.push(['page: profile reply to "07" sent', sent.t - profile.replied]);
  } else {
    split.push(['page: click to "07" sent', sent.t - click]);
  }
  split.push(
    ['link: "07" sent to received by the extension', received.t - sent.t],
    ['extension: received to the main thread', main.t - received.t],
    ['extension: main thread to the download thread', fetchStart.t - main.t],
    [`extension: fetch of the picture (${fetchDone.fields.bytes ?? '?'} bytes)`, fetchDone.t - fetchStart.t],
    ['extension: download thread to the main thread', insertStart.t - fetchDone.t],
    ['extension: UNO insert', done.t - insertStart.t],
    ['total: click to the picture on the slide', done.t - click],
  );
  const notice = p.notices.find((t) => t >= done.t);
  // After the figure: the extension's answer through the host to the page's notice.
  split.push(["then: picture on the slide to the page's notice", notice === undefined ? NaN : notice - done.t]);
  return split;
}

/** A palette applied to three selected shapes: click on "apply" to all three fills changed. */
async function paletteOnce(h: Harness, expected: number[]): Promise<Split> {
  const page = h.page('main');
  await h.impress.clear();
  const ids: number[] = [];
  for (let i = 0; i < 3; i++) ids.push(await h.impress.addRect(1500 + i * 5000, 2500, 3000, 3000, GREY));
  await h.impress.select(ids);
  let button: ElementHandle | undefined;
  for (const b of await page.$$('[data-name]:first-of-type button'))
    if ((await b.evaluate((x) => x.textContent)) === '应用') button = b;
  if (!button) throw new Error('no apply button on the first palette');
  const t0 = Date.now();
  await button.click();
  const marks = await waitForMark(h, 'theme-done', t0 - 5, 'palette');
  const fills = (await h.impress.slide()).shapes.map((s) => s.fill);
  assert.deepEqual(fills, expected, 'the three fills carry the palette');
  const p = await pageMarks(page);
  const click = p.clicks[p.clicks.length - 1]!;
  const sent = p.sends.find((s) => s.code === '00' && s.t >= click);
  if (!sent) throw new Error('the page sent no palette');
  const received = markAfter(marks, 'received', click, 'palette', '00');
  const start = markAfter(marks, 'theme-start', click, 'palette');
  const master = markAfter(marks, 'theme-master', click, 'palette');
  const palette = markAfter(marks, 'theme-palette', click, 'palette');
  const done = markAfter(marks, 'theme-done', click, 'palette');
  return [
    ['page: click to "00" sent', sent.t - click],
    ['link: "00" sent to received by the extension', received.t - sent.t],
    ['extension: received to the main thread', start.t - received.t],
    ["extension: UNO master page's theme", master.t - start.t],
    ['extension: the palette file', palette.t - master.t],
    ['extension: UNO fills of the three shapes', done.t - palette.t],
    ['total: click to the three fills changed', done.t - click],
  ];
}

function median(values: number[]): number {
  const s = [...values].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2]! : (s[s.length / 2 - 1]! + s[s.length / 2]!) / 2;
}

/** The split as a table: each part cold, then the median and range of the warm clicks. */
function printSplit(title: string, cold: Split, warm: Split[]): void {
  console.log(`${title} (ms; warm: median of ${warm.length}, min-max)`);
  console.log(`  | ${'part'.padEnd(56)} | ${'cold'.padStart(7)} | ${'warm'.padStart(7)} | ${'min-max'.padStart(13)} |`);
  cold.forEach(([name, c], i) => {
    const w = warm.map((s) => s[i]?.[1] ?? NaN);
    const range = `${Math.min(...w).toFixed(1)}-${Math.max(...w).toFixed(1)}`;
    console.log(
      `  | ${name.padEnd(56)} | ${c.toFixed(1).padStart(7)} | ${median(w).toFixed(1).padStart(7)} | ${range.padStart(13)} |`,
    );
  });
}

const total = (s: Split): number => s.find(([name]) => name.startsWith('total'))![1];

// The extension sets its marks (LibreOffice inherits this environment).
process.env.LUMORA_ADDIN_MARKS = '1';
const h = await Harness.start({ addin: 'impress', startTimeoutMs: 120_000 });
const rows: string[] = [];
try {
  await signInThroughStore(h);
  const page = h.page('main');

  await openImpressTool(h, 'online_material', 'OnlineMaterial');
  await page.waitForSelector('[data-material-id]', { timeout: 20_000 });
  await page.evaluate(`(${PROBES})()`);
  const id = await page.$eval('[data-material-id]', (e) => (e as HTMLElement).dataset.materialId);
  const card = `[data-material-id="${id}"]`;
  const insertCold = await insertOnce(h, card);
  const insertWarm: Split[] = [];
  for (let i = 0; i < WARM; i++) insertWarm.push(await insertOnce(h, card));

  await openImpressTool(h, '0', 'Palettes');
  await page.waitForSelector('[data-page="Palettes"] [data-name]', { timeout: 20_000 });
  await page.evaluate(`(${PROBES})()`);
  const name = await page.$eval('[data-name]:first-of-type', (e) => e.getAttribute('data-name'));
  const reply = (await (
    await fetch(`${h.servicesUrl}/palette/release/lumora-serverless/subject_palette`, { method: 'POST', body: '{}' })
  ).json()) as { result: { name: string; palette: string[] }[] };
  const chosen = reply.result.find((r) => r.name === name);
  if (!chosen) throw new Error(`the service does not list ${name}`);
  const expected = chosen.palette.slice(0, 3).map((c) => parseInt(c.slice(1), 16));
  const paletteCold = await paletteOnce(h, expected);
  const paletteWarm: Split[] = [];
  for (let i = 0; i < WARM; i++) paletteWarm.push(await paletteOnce(h, expected));

  console.log('beside LibreOffice Impress with our extension (real host, stand-in services):');
  printSplit('material card click to the picture on the slide', insertCold, insertWarm);
  printSplit('palette apply to the fills of three selected shapes', paletteCold, paletteWarm);
  rows.push(
    `material click to slide, cold\t${GOAL_MS}\t${total(insertCold).toFixed(0)}\tms`,
    `material click to slide, warm\t${GOAL_MS}\t${median(insertWarm.map(total)).toFixed(0)}\tms`,
    `palette on 3 shapes, cold\t${GOAL_MS}\t${total(paletteCold).toFixed(0)}\tms`,
    `palette on 3 shapes, warm\t${GOAL_MS}\t${median(paletteWarm.map(total)).toFixed(0)}\tms`,
  );
} finally {
  await h.close();
}
if (process.env.BENCH_TABLE) appendFileSync(process.env.BENCH_TABLE, rows.map((r) => r + '\n').join(''));
