// Time from a click on a category in the material browser's side bar to the
// first thumbnails of that category on screen, in the real host against the
// stand-ins. Figures, not a pass/fail test.
//   scripts/bench-material   (runs this under Xvfb with the other figures)
// BENCH_TABLE=<file> appends "figure<TAB>target<TAB>ours<TAB>unit" rows.

import { appendFileSync } from 'node:fs';
import { Harness } from '../src/harness.js';
import { openMainPage } from '../src/material.js';

const TOP = ['L_CT', 'L_P', 'L_NA', 'L_M', 'L_C', 'L_HA', 'L_MS', 'L_GI'];

// Runs in the page. Written as text: the test's compiler would give named
// functions a helper the page does not have.
const CLICK_TO_THUMBNAIL = `(code) => new Promise((resolve, reject) => {
  const ids = () => [...document.querySelectorAll('[data-material-id]')].map((e) => e.dataset.materialId).join();
  const before = ids();
  const row = document.querySelector('[data-category="' + code + '"]');
  if (!row) return reject(new Error('no row ' + code));
  const t0 = performance.now();
  let cards = 0;
  row.click();
  const check = () => {
    if (performance.now() - t0 > 20000) return reject(new Error('no thumbnails for ' + code));
    const now = ids();
    if (now !== '' && now !== before) {
      if (!cards) cards = performance.now() - t0;
      if (document.querySelector('[data-material-id] [data-image-state="loaded"]')) {
        return resolve({ cards, thumbnail: performance.now() - t0 });
      }
    }
    requestAnimationFrame(check);
  };
  requestAnimationFrame(check);
})`;

/** Clicks a tree row and measures, in the page, until a card of a new listing shows a loaded thumbnail. */
async function clickToThumbnail(h: Harness, code: string): Promise<{ cards: number; thumbnail: number }> {
  return (await h.page('main').evaluate(`(${CLICK_TO_THUMBNAIL})(${JSON.stringify(code)})`)) as {
    cards: number;
    thumbnail: number;
  };
}

async function waitListingSettled(h: Harness): Promise<void> {
  await h
    .page('main')
    .waitForFunction(
      () =>
        document.querySelector('[data-material-id] [data-image-state="loaded"]') !== null &&
        document.querySelector('[data-testid="material-grid"] [aria-label="加载中..."]') === null,
      { timeout: 20000 },
    );
}

function medianOf(ms: number[]): number {
  const sorted = [...ms].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)]!;
}

function summary(name: string, ms: number[]): string {
  const sorted = [...ms].sort((a, b) => a - b);
  const median = medianOf(ms);
  return `${name}: median ${median.toFixed(0)} ms, min ${sorted[0]!.toFixed(0)} ms, max ${sorted[sorted.length - 1]!.toFixed(0)} ms (${ms.length} clicks)`;
}

const h = await Harness.start();
try {
  await openMainPage(h, 'online_material', 'OnlineMaterial');
  await waitListingSettled(h);
  const rounds: { cards: number; thumbnail: number }[][] = [];
  for (let round = 0; round < 2; round++) {
    const times: { cards: number; thumbnail: number }[] = [];
    for (const code of TOP) {
      times.push(await clickToThumbnail(h, code));
      // Collapse it again (back to everything under LIFE) before the next one.
      await clickToThumbnail(h, code);
      await waitListingSettled(h);
    }
    rounds.push(times);
  }
  console.log('material browser, category click to first thumbnail shown (real host, stand-in service):');
  const [cold, warm] = rounds as [(typeof rounds)[0], (typeof rounds)[0]];
  console.log(
    `  ${summary(
      'first visit, cards drawn',
      cold.map((t) => t.cards),
    )}`,
  );
  console.log(
    `  ${summary(
      'first visit, first thumbnail (not cached)',
      cold.map((t) => t.thumbnail),
    )}`,
  );
  console.log(
    `  ${summary(
      'second visit, cards drawn',
      warm.map((t) => t.cards),
    )}`,
  );
  console.log(
    `  ${summary(
      'second visit, first thumbnail (cached)',
      warm.map((t) => t.thumbnail),
    )}`,
  );
  if (process.env.BENCH_TABLE) {
    const row = (figure: string, target: number, ms: number[]) =>
      `${figure}\t${target}\t${medianOf(ms).toFixed(0)}\tms\n`;
    appendFileSync(
      process.env.BENCH_TABLE,
      row(
        'category click to first thumbnail cold',
        300,
        cold.map((t) => t.thumbnail),
      ) +
        row(
          'category click to first thumbnail warm',
          300,
          warm.map((t) => t.thumbnail),
        ),
    );
  }
} finally {
  await h.close();
}
