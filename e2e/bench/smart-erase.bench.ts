// Frame times of the smart-erase canvas while painting, zooming and panning on
// a 4000 x 3000 picture, in the real host's webview under Xvfb. Figures, not
// a pass/fail test: the goal is 60 frames per second (intervals of 16.7 ms).
//   cd e2e && node --import tsx bench/smart-erase.bench.ts   (inside Xvfb + D-Bus, as scripts/test e2e)
//
// The mouse is driven over the DevTools protocol at up to 125 moves a second,
// while the page records the time of every animation frame and every long
// task (over 50 ms) of its main thread.

import { writeFileSync } from 'node:fs';
import { cpus, loadavg } from 'node:os';
import { join } from 'node:path';
import type { Page } from 'puppeteer-core';
import { Harness } from '../src/harness.js';
import { encodePng } from '../src/png.js';
import { openSmartErase } from '../src/smartErase.js';

const WIDTH = 4000;
const HEIGHT = 3000;
const MOVE_INTERVAL_MS = 8;
const MOVES = 240;

/** A busy test picture: gradients with a checker pattern, so nothing about it is cheap to draw. */
function bigPicture(): Buffer {
  const rgba = new Uint8Array(WIDTH * HEIGHT * 4);
  for (let y = 0; y < HEIGHT; y++) {
    for (let x = 0; x < WIDTH; x++) {
      const i = (y * WIDTH + x) * 4;
      const check = ((x >> 6) ^ (y >> 6)) & 1;
      rgba[i] = (x * 255) / WIDTH;
      rgba[i + 1] = (y * 255) / HEIGHT;
      rgba[i + 2] = check ? 210 : 40;
      rgba[i + 3] = 255;
    }
  }
  return encodePng(WIDTH, HEIGHT, rgba);
}

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

/** Runs `steps` calls of `step(i)`, one every MOVE_INTERVAL_MS at most. */
async function paced(steps: number, step: (i: number) => Promise<void>): Promise<void> {
  const start = Date.now();
  for (let i = 0; i < steps; i++) {
    await step(i);
    const due = start + (i + 1) * MOVE_INTERVAL_MS;
    const now = Date.now();
    if (due > now) await sleep(due - now);
  }
}

interface Recording {
  frames: number[];
  /** Main-thread time of the page's own work in each frame, ms. */
  work: number[];
  longTasks: number[];
}

// Page-side recorder, given as text: the test runner's transform would add
// helper calls to named functions that do not exist inside the page. Besides
// the frame times it sums, per frame, the main-thread time of the page's own
// work: the input handlers (from a capturing listener before them to a
// bubbling one after them) and the Konva layer draws. On a busy machine the
// frame times also carry other processes' load; the work per frame does not.
const START_RECORDING = `(() => {
  const bench = { frames: [], work: [], longTasks: [], on: true, current: 0, off: [] };
  window.__bench = bench;
  requestAnimationFrame(function tick(t) {
    if (!bench.on) return;
    bench.frames.push(t);
    bench.work.push(bench.current);
    bench.current = 0;
    requestAnimationFrame(tick);
  });
  let started = 0;
  const before = () => { started = performance.now(); };
  const after = () => { if (started) bench.current += performance.now() - started; started = 0; };
  for (const type of ['pointermove', 'pointerdown', 'pointerup', 'wheel']) {
    window.addEventListener(type, before, { capture: true });
    window.addEventListener(type, after);
    bench.off.push(() => {
      window.removeEventListener(type, before, { capture: true });
      window.removeEventListener(type, after);
    });
  }
  const stage = window.Konva.stages[window.Konva.stages.length - 1];
  for (const layer of stage.getLayers()) {
    let t0 = 0;
    layer.on('beforeDraw.bench', () => { t0 = performance.now(); });
    layer.on('draw.bench', () => { bench.current += performance.now() - t0; });
    bench.off.push(() => layer.off('.bench'));
  }
  try {
    bench.observer = new PerformanceObserver((list) => {
      for (const e of list.getEntries()) bench.longTasks.push(e.duration);
    });
    bench.observer.observe({ entryTypes: ['longtask'] });
  } catch (e) {
    // No long-task timing in this webview.
  }
})()`;
const STOP_RECORDING = `(() => {
  const bench = window.__bench;
  bench.on = false;
  for (const off of bench.off) off();
  if (bench.observer) bench.observer.disconnect();
  return { frames: bench.frames, work: bench.work.slice(1), longTasks: bench.longTasks };
})()`;

async function record(page: Page, gesture: () => Promise<void>): Promise<Recording> {
  await page.evaluate(START_RECORDING);
  await gesture();
  // Let the last frames of the gesture land.
  await sleep(100);
  return (await page.evaluate(STOP_RECORDING)) as Recording;
}

function quantile(sorted: number[], q: number): number {
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))] ?? NaN;
}

function report(name: string, r: Recording): Record<string, number | string> {
  const intervals = r.frames.slice(1).map((t, i) => t - r.frames[i]!);
  const sorted = [...intervals].sort((a, b) => a - b);
  const work = [...r.work].sort((a, b) => a - b);
  const span = (r.frames[r.frames.length - 1] ?? 0) - (r.frames[0] ?? 0);
  const slow = intervals.filter((d) => d > 25).length;
  const figures = {
    scenario: name,
    frames: r.frames.length,
    fps: Number(((intervals.length * 1000) / span).toFixed(1)),
    medianMs: Number(quantile(sorted, 0.5).toFixed(1)),
    p95Ms: Number(quantile(sorted, 0.95).toFixed(1)),
    maxMs: Number((sorted[sorted.length - 1] ?? NaN).toFixed(1)),
    over25Ms: slow,
    workMedianMs: Number(quantile(work, 0.5).toFixed(2)),
    workP95Ms: Number(quantile(work, 0.95).toFixed(2)),
    workMaxMs: Number((work[work.length - 1] ?? NaN).toFixed(2)),
    longTasks: r.longTasks.length,
  };
  console.log(
    `  ${name.padEnd(42)} page work per frame: median ${figures.workMedianMs} ms, p95 ${figures.workP95Ms} ms, ` +
      `max ${figures.workMaxMs} ms | frames: ${figures.fps} fps, median ${figures.medianMs} ms, p95 ${figures.p95Ms} ms, ` +
      `max ${figures.maxMs} ms, ${slow}/${intervals.length} over 25 ms | long tasks ${figures.longTasks}`,
  );
  return figures;
}

async function canvasBox(page: Page): Promise<{ x: number; y: number; width: number; height: number }> {
  const box = await (await page.$('[data-canvas]'))?.boundingBox();
  if (!box) throw new Error('no canvas on screen');
  return box;
}

/** A zig-zag stroke over most of the canvas. */
async function paintZigZag(page: Page): Promise<void> {
  const box = await canvasBox(page);
  const at = (i: number) => {
    const t = i / MOVES;
    return {
      x: box.x + box.width * (0.1 + 0.8 * t),
      y: box.y + box.height * (0.5 + 0.35 * Math.sin(t * Math.PI * 8)),
    };
  };
  const p0 = at(0);
  await page.mouse.move(p0.x, p0.y);
  await page.mouse.down();
  await paced(MOVES, async (i) => {
    const p = at(i + 1);
    await page.mouse.move(p.x, p.y);
  });
  await page.mouse.up();
}

const h = await Harness.start();
try {
  const page = h.page('main');
  await openSmartErase(h);

  // The add-in's pictures are fresh files in its export folder: the host
  // hands the page nothing else.
  const file = join(h.addinExportDir, 'bench-4000x3000.png');
  writeFileSync(file, bigPicture());
  // Any "0" + path message is taken as the selected shape's picture.
  const t0 = Date.now();
  await h.sendToPages('0' + file);
  await page.waitForSelector('[data-canvas="560x420"]', { timeout: 120_000 });
  const loadMs = Date.now() - t0;

  console.log(
    `smart erase, 4000 x 3000 picture (loaded and decoded in ${loadMs} ms; load average ${loadavg()[0]!.toFixed(1)} on ${cpus().length} cores):`,
  );
  const results: Record<string, number | string>[] = [];

  results.push(report('paint one stroke, empty mask', await record(page, () => paintZigZag(page))));

  // Sixty more strokes on the mask, then paint again.
  const box = await canvasBox(page);
  for (let i = 0; i < 60; i++) {
    const x = box.x + 20 + ((i * 37) % (box.width - 40));
    const y = box.y + 20 + ((i * 53) % (box.height - 40));
    await page.mouse.move(x, y);
    await page.mouse.down();
    for (let k = 1; k <= 10; k++) await page.mouse.move(x + k * 3, y + k * 2);
    await page.mouse.up();
  }
  results.push(report('paint one stroke, 61 strokes on the mask', await record(page, () => paintZigZag(page))));

  const centre = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  await page.mouse.move(centre.x, centre.y);
  results.push(
    report(
      'wheel zoom in and out about the pointer',
      await record(page, () =>
        paced(120, async (i) => {
          await page.mouse.wheel({ deltaY: i % 40 < 20 ? 40 : -40 });
        }),
      ),
    ),
  );
  for (let i = 0; i < 20; i++) await page.mouse.wheel({ deltaY: 100 });
  results.push(report('paint one stroke at 3x zoom', await record(page, () => paintZigZag(page))));
  results.push(
    report(
      'pan with the wheel button at 3x zoom',
      await record(page, async () => {
        await page.mouse.move(centre.x, centre.y);
        await page.mouse.down({ button: 'middle' });
        await paced(MOVES, async (i) => {
          const a = (i / MOVES) * Math.PI * 4;
          await page.mouse.move(centre.x + 150 * Math.cos(a), centre.y + 120 * Math.sin(a));
        });
        await page.mouse.up({ button: 'middle' });
      }),
    ),
  );
  console.log(JSON.stringify({ bench: 'smart-erase-frames', picture: `${WIDTH}x${HEIGHT}`, loadMs, results }));
} finally {
  await h.close();
}
