// What our extension costs inside LibreOffice while nobody works: CPU time,
// wake-ups (context switches) and PSS of soffice's process tree over a quiet
// minute with the extension loaded and the companion connected, beside the
// same LibreOffice without the extension (same new presentation, same window
// on the same virtual display). Memory also as private pages: PSS moves with
// any other LibreOffice running on the machine. Figures, not a pass/fail test.
//   scripts/bench-impress   (part of scripts/bench)
// IDLE_SECONDS sets the minute, SETTLE_SECONDS the wait before it (default
// 20), IMPRESS_IDLE_RUNS the rounds of the pair (default 1);
// BENCH_TABLE=<file> appends "figure<TAB>without<TAB>with<TAB>unit" rows.

import { appendFileSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { Harness, freePort } from '../src/harness.js';
import { Impress } from '../src/impress.js';
import { sampleTree, treeMemoryMiB, usageBetween, type TreeUsage } from '../src/processTree.js';
import { waitFor } from '../src/wait.js';

const SETTLE_MS = Number(process.env.SETTLE_SECONDS ?? 20) * 1000;
const IDLE_MS = Number(process.env.IDLE_SECONDS ?? 60) * 1000;
const ROUNDS = Number(process.env.IMPRESS_IDLE_RUNS ?? 1);

interface Idle {
  usage: TreeUsage;
  pss: number;
  /** MiB of private pages */
  private: number;
  /** what the extension logged during the minute (something woke it) */
  logged: string[];
}

async function quietMinute(root: number, log?: () => Promise<string>): Promise<Idle> {
  await sleep(SETTLE_MS);
  const start = log ? (await log()).length : 0;
  const before = sampleTree(root);
  const t0 = Date.now();
  await sleep(IDLE_MS);
  const usage = usageBetween(before, sampleTree(root), Date.now() - t0);
  const logged = log ? (await log()).slice(start).split('\n').filter(Boolean) : [];
  const memory = treeMemoryMiB(root);
  return { usage, pss: memory.pss, private: memory.private, logged };
}

/** LibreOffice with the extension, the host connected to it (and its pages), then the quiet minute. */
async function withExtension(): Promise<Idle> {
  const h = await Harness.start({ addin: 'impress', startTimeoutMs: 120_000 });
  try {
    await waitFor(
      'the companion and its two pages on the link',
      async () => {
        const log = await h.impress.log();
        return /host greeted/.test(log) && (log.match(/page greeted/g) ?? []).length >= 2;
      },
      { timeoutMs: 30_000 },
    );
    // DevTools traffic is the host's, not LibreOffice's; let go of it anyway.
    await h.detach();
    return await quietMinute(await h.impress.pid(), () => h.impress.log());
  } finally {
    await h.close();
  }
}

async function withoutExtension(): Promise<Idle> {
  const office = await Impress.start(
    await freePort(),
    { ...process.env },
    join(process.env.LUMORA_E2E_OUTPUT ?? 'output', 'logs', 'impress-bare.log'),
    120_000,
    { extension: false },
  );
  try {
    return await quietMinute(await office.pid());
  } finally {
    await office.close();
  }
}

function describe(name: string, i: Idle): string {
  const threads = i.usage.threads.map((t) => `${t.name} ${t.cpu.toFixed(2)} % ${t.wakeups.toFixed(1)}/s`).join(', ');
  return (
    `  ${name}: ${i.usage.cpu.toFixed(2)} % of one core, ${i.usage.wakeups.toFixed(1)} wake-ups/s, ` +
    `PSS ${i.pss.toFixed(1)} MiB (private ${i.private.toFixed(1)})\n    busiest threads: ${threads || 'none'}` +
    (i.logged.length ? `\n    the extension logged ${i.logged.length} lines, first: ${i.logged[0]}` : '')
  );
}

const median = (v: number[]): number => {
  const s = [...v].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2]! : (s[s.length / 2 - 1]! + s[s.length / 2]!) / 2;
};

const bare: Idle[] = [];
const ours: Idle[] = [];
for (let r = 0; r < ROUNDS; r++) {
  // Alternate which goes first, so that a machine getting busier or quieter
  // does not always favour the same one.
  if (r % 2 === 0) {
    ours.push(await withExtension());
    bare.push(await withoutExtension());
  } else {
    bare.push(await withoutExtension());
    ours.push(await withExtension());
  }
}

console.log(`soffice idle, a new presentation shown, ${IDLE_MS / 1000} s after ${SETTLE_MS / 1000} s of settling:`);
bare.forEach((b, i) => {
  console.log(describe(`without the extension (${i + 1})`, b));
  console.log(describe(`with the extension, companion connected (${i + 1})`, ours[i]!));
});
const table = process.env.BENCH_TABLE;
if (table) {
  const cpu = (l: Idle[]) => median(l.map((x) => x.usage.cpu)).toFixed(2);
  const pss = (l: Idle[]) => median(l.map((x) => x.pss)).toFixed(1);
  const own = (l: Idle[]) => median(l.map((x) => x.private)).toFixed(1);
  const wake = (l: Idle[]) => median(l.map((x) => x.usage.wakeups)).toFixed(1);
  appendFileSync(
    table,
    `soffice idle CPU with the extension (${IDLE_MS / 1000} s)\t${cpu(bare)}\t${cpu(ours)}\t% of a core\n` +
      `soffice wake-ups with the extension\t${wake(bare)}\t${wake(ours)}\tper s\n` +
      `soffice PSS with the extension\t${pss(bare)}\t${pss(ours)}\tMiB\n` +
      `soffice private memory with the extension\t${own(bare)}\t${own(ours)}\tMiB\n`,
  );
}
