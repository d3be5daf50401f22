// What an idle program costs: CPU time of the whole process tree (the host
// and its web engine processes) over a quiet minute with both windows hidden,
// beside the floor program (two hidden web views on trivial pages) measured
// the same way. Figures, not a pass/fail test.
//   part of scripts/bench (IDLE_SECONDS sets the minute, SETTLE_SECONDS the wait
//   before it; BENCH_TABLE gets the row)

import { spawn } from 'node:child_process';
import { appendFileSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { Harness } from '../src/harness.js';

// Long enough for the start pages to settle and for the windows to load the
// other pages ahead in their idle time.
const SETTLE_MS = Number(process.env.SETTLE_SECONDS ?? 30) * 1000;
const IDLE_MS = Number(process.env.IDLE_SECONDS ?? 60) * 1000;
const TICKS_PER_SECOND = 100; // USER_HZ on Linux

interface Sample {
  /** pid -> [utime + stime in ticks, what the process is] */
  cpu: Map<number, [number, string]>;
  /** "process kind / thread name" -> ticks */
  threads: Map<string, number>;
}

function parentOf(pid: number): number {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
}

function ticksOf(statFile: string): number {
  const stat = readFileSync(statFile, 'utf8');
  const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return Number(f[11]) + Number(f[12]);
}

function kindOf(pid: number): string {
  // A forked engine process may have rewritten its command line as one string.
  const args = readFileSync(`/proc/${pid}/cmdline`, 'utf8').replaceAll('\0', ' ');
  const type = /--type=(\S+)/.exec(args)?.[1];
  const sub = /--utility-sub-type=(\S+)/.exec(args)?.[1];
  if (!type) return 'browser process';
  return (sub ?? type).replace(/^.*\./, '');
}

/** CPU ticks so far of each thread of one process, by thread name. */
function threadTicks(pid: number): Map<string, number> {
  const out = new Map<string, number>();
  for (const tid of readdirSync(`/proc/${pid}/task`)) {
    try {
      const name = readFileSync(`/proc/${pid}/task/${tid}/comm`, 'utf8').trim();
      out.set(name, (out.get(name) ?? 0) + ticksOf(`/proc/${pid}/task/${tid}/stat`));
    } catch {
      // ended while we looked
    }
  }
  return out;
}

/** The root and every descendant alive now, with their CPU time so far. */
function sampleTree(root: number): Sample {
  const parents = new Map<number, number>();
  for (const name of readdirSync('/proc')) {
    const pid = Number(name);
    if (!Number.isInteger(pid)) continue;
    try {
      parents.set(pid, parentOf(pid));
    } catch {
      // ended while we looked
    }
  }
  const cpu = new Map<number, [number, string]>();
  const inTree = (pid: number): boolean => {
    for (let p: number | undefined = pid; p !== undefined && p > 1; p = parents.get(p)) if (p === root) return true;
    return false;
  };
  const threads = new Map<string, number>();
  for (const pid of parents.keys()) {
    if (!inTree(pid)) continue;
    try {
      const kind = kindOf(pid);
      cpu.set(pid, [ticksOf(`/proc/${pid}/stat`), kind]);
      for (const [name, t] of threadTicks(pid))
        threads.set(`${kind}/${name}`, (threads.get(`${kind}/${name}`) ?? 0) + t);
    } catch {
      // ended while we looked
    }
  }
  return { cpu, threads };
}

/** CPU used between two samples, in % of one core, in all and per kind of process. */
interface Usage {
  total: number;
  processes: number;
  byKind: Map<string, number>;
  /** the busiest threads, % of one core */
  threads: [string, number][];
}

function usage(a: Sample, b: Sample, ms: number): Usage {
  const byKind = new Map<string, number>();
  let ticks = 0;
  for (const [pid, [after, kind]] of b.cpu) {
    const used = after - (a.cpu.get(pid)?.[0] ?? 0);
    ticks += used;
    byKind.set(kind, (byKind.get(kind) ?? 0) + used);
  }
  const pct = (t: number) => ((t / TICKS_PER_SECOND) * 1000 * 100) / ms;
  const threads = [...b.threads]
    .map(([name, t]): [string, number] => [name, pct(t - (a.threads.get(name) ?? 0))])
    .filter(([, v]) => v > 0)
    .sort((x, y) => y[1] - x[1])
    .slice(0, 6);
  return {
    total: pct(ticks),
    processes: b.cpu.size,
    byKind: new Map([...byKind].map(([k, t]) => [k, pct(t)])),
    threads,
  };
}

async function measure(root: number): Promise<Usage> {
  const before = sampleTree(root);
  const t0 = Date.now();
  await sleep(IDLE_MS);
  return usage(before, sampleTree(root), Date.now() - t0);
}

function describe(name: string, u: Usage): string {
  const parts = [...u.byKind].filter(([, v]) => v > 0).map(([k, v]) => `${k} ${v.toFixed(2)}`);
  const threads = u.threads.map(([k, v]) => `${k} ${v.toFixed(2)}`).join(', ');
  return (
    `  ${name}: ${u.total.toFixed(2)} % of one core, ${u.processes} processes (${parts.join(', ') || 'nothing'})` +
    (threads ? `\n    busiest threads: ${threads}` : '')
  );
}

const h = await Harness.start();
let ours: Usage;
let floor: Usage;
try {
  // Both windows start hidden; let the start pages settle, then let go of
  // DevTools so that only the program itself is measured.
  await sleep(SETTLE_MS);
  await h.detach();
  ours = await measure(h.hostPid);

  const floorBin = join(dirname(h.hostBinary), 'lumora_floor');
  const work = mkdtempSync(join(tmpdir(), 'lumora-floor-'));
  const child = spawn(floorBin, [], {
    env: { ...h.hostEnv, LUMORA_ADDIN_PORT: String(h.addinPort), XDG_DATA_HOME: work, XDG_CACHE_HOME: work },
    stdio: 'ignore',
  });
  try {
    await sleep(SETTLE_MS);
    floor = await measure(child.pid!);
  } finally {
    child.kill('SIGKILL');
    rmSync(work, { recursive: true, force: true });
  }
} finally {
  await h.close();
}

console.log(`idle, both windows hidden, ${IDLE_MS / 1000} s after ${SETTLE_MS / 1000} s of settling:`);
console.log(describe('floor', floor));
console.log(describe('host ', ours));
const table = process.env.BENCH_TABLE;
if (table)
  appendFileSync(
    resolve(table),
    `idle CPU, windows hidden (${IDLE_MS / 1000} s)\t${floor.total.toFixed(2)}\t${ours.total.toFixed(2)}\t% of a core\n`,
  );
