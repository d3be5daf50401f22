// Time from the add-in's route message to each tool page being usable (its
// main control on screen and enabled; for the structure viewer also its
// engine ready), in the real host against the stand-ins: the first open after
// start (cold) and the second (warm). Figures, not pass/fail.
//   scripts/bench-tools   (runs this under Xvfb)
// RUNS=<n> host starts (default 3; the order of the tools turns by one each
// run, so pages sharing code do not always favour the same one);
// SETTLE_MS=<ms> wait after start before the first open (default 5000: the
// user reaching for a tool in the add-in); TRACE=1 prints when each open's
// route, page and control appeared; TOOLS=<name>,<name> times only those
// pages (names as in toolPages.ts); BENCH_TABLE=<file> appends
// "figure<TAB>target<TAB>ours<TAB>unit" rows.

import { appendFileSync } from 'node:fs';
import {
  elsewhere,
  goTo,
  median,
  openTool,
  settle,
  startShown,
  TOOL_PAGES,
  type OpenTime,
  type ToolPage,
} from './toolPages.js';

const RUNS = Number(process.env.RUNS ?? 3);
const SETTLE_MS = Number(process.env.SETTLE_MS ?? 5000);
const START_PAGE: Record<string, string> = { main: '4', secondary: 'about' };
const ONLY = process.env.TOOLS ? new Set(process.env.TOOLS.split(',').map((n) => n.trim())) : null;
const TIMED = ONLY ? TOOL_PAGES.filter((t) => ONLY.has(t.name)) : TOOL_PAGES;
if (TIMED.length === 0) throw new Error(`TOOLS names no tool page: ${process.env.TOOLS}`);

interface Sample {
  cold: OpenTime;
  warm: OpenTime;
}

async function oneRun(run: number): Promise<Map<string, Sample>> {
  const samples = new Map<string, Sample>();
  // The about page goes last: stepping away from it visits the help page.
  const turning = TIMED.filter((t) => t.route !== 'about');
  const order = [
    ...turning.map((_, i) => turning[(i + run) % turning.length]!),
    ...TIMED.filter((t) => t.route === 'about'),
  ];
  const h = await startShown();
  try {
    await settle(SETTLE_MS);
    for (const tool of order) {
      // The secondary window starts on the about page: leave it first.
      if (START_PAGE[tool.window] === tool.route) {
        await goTo(h, tool.window, elsewhere(tool));
        await settle();
      }
      const cold = await openTool(h, tool);
      await settle();
      await goTo(h, tool.window, elsewhere(tool));
      await settle();
      const warm = await openTool(h, tool);
      // A reload starts the window's document afresh, as a start does.
      await settle(tool.reloads ? SETTLE_MS : undefined);
      samples.set(tool.name, { cold, warm });
    }
  } finally {
    await h.close();
  }
  return samples;
}

function fmt(ms: number): string {
  return Number.isNaN(ms) ? '-' : ms.toFixed(0);
}

const all: Map<string, Sample>[] = [];
for (let run = 0; run < RUNS; run++) {
  all.push(await oneRun(run));
  console.error(`run ${run + 1}/${RUNS} done`);
}

const rows: string[] = [];
console.log(`tool pages, route message to usable (median of ${RUNS} starts; ms):`);
console.log(
  `  ${'tool'.padEnd(30)} ${'cold'.padStart(6)} ${'warm'.padStart(6)}   target cold/warm   all cold | all warm`,
);
const line = (tool: ToolPage, label: string, cold: number[], warm: number[], coldT: number, warmT: number) => {
  const c = median(cold);
  const w = median(warm);
  const ok = c <= coldT && (Number.isNaN(w) || w <= warmT) ? '' : '  over';
  console.log(
    `  ${label.padEnd(30)} ${fmt(c).padStart(6)} ${fmt(w).padStart(6)}   ${`${coldT}/${Number.isNaN(w) ? '-' : warmT}`.padEnd(16)} ` +
      `${cold.map(fmt).join(' ')} | ${warm.map(fmt).join(' ')}${ok}`,
  );
  return { c, w };
};
for (const tool of TIMED) {
  const got = all.map((m) => m.get(tool.name)).filter((s): s is Sample => s !== undefined);
  const { c, w } = line(
    tool,
    tool.name,
    got.map((s) => s.cold.page),
    got.map((s) => s.warm.page),
    tool.coldMs,
    tool.warmMs,
  );
  rows.push(
    `open ${tool.name} cold\t${tool.coldMs}\t${fmt(c)}\tms`,
    `open ${tool.name} warm\t${tool.warmMs}\t${fmt(w)}\tms`,
  );
  if (tool.engineMs !== undefined) {
    const engine = got.map((s) => s.cold.engine ?? NaN);
    const { c: e } = line(tool, `${tool.name} engine`, engine, [], tool.engineMs, NaN);
    rows.push(`open ${tool.name} engine ready cold\t${tool.engineMs}\t${fmt(e)}\tms`);
  }
}
if (process.env.BENCH_TABLE) appendFileSync(process.env.BENCH_TABLE, rows.map((r) => `${r}\n`).join(''));
