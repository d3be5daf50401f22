// Memory across long use: every tool page opened in turn, ROUNDS times (an
// hour of use in a few minutes), in the real host against the stand-ins.
// Reports the proportional set size (PSS) of the host's process tree and the
// script heap of each window after the first round, half-way and after the
// last, each also after a garbage collection asked for over the DevTools
// protocol.
// Figures, not pass/fail.
//   scripts/bench-tools   (runs this after the open times; SKIP_SOAK=1 leaves it out)
// Then both windows hide (the add-in's hide) for HIDDEN_SECONDS (default 60)
// and the tree is read again, as left and collected: what a closed tool gives
// back, beside the tree with the start pages rendered. Last, both windows
// show again and every tool opens once more, timed as the warm opens of
// tools.bench.ts: a release on hide must cost the next open nothing.
// Each reading gives PSS, private pages and the pages of the tree counted
// once (see TreeMemory: the figure that other programs on the machine do
// not move; the host's code is most of its PSS and is shared with every
// other program of the same libraries).
// SOAK_ROUNDS=<n> (default 20); BENCH_TABLE=<file> appends the rows
// "soak PSS<TAB><after round 1><TAB><after the last><TAB>MiB" (both after a
// collection), the hidden-minute readings (PSS and pages once) beside the
// rendered start, and the slowest open after it beside the warm goal.
// SOAK_MAPS=1 adds PSS by kind of mapping per kind of process;
// SOAK_PROBE=<command> runs a look of one's own at each reading.

import { spawnSync } from 'node:child_process';
import { appendFileSync, readdirSync, readFileSync, readlinkSync, realpathSync } from 'node:fs';
import type { Harness, WindowLabel } from '../src/harness.js';
import { elsewhere, goTo, median, openTool, PREFIX, settle, startShown, TOOL_PAGES } from './toolPages.js';

const ROUNDS = Number(process.env.SOAK_ROUNDS ?? 20);
// A collected reading half-way too: what grows over the second half is not
// the warming up of the first rounds (caches filling, code compiled as it
// grows hot).
const HALF = Math.floor(ROUNDS / 2);
const HIDDEN_MS = Number(process.env.HIDDEN_SECONDS ?? 60) * 1000;
// The add-in's command that hides both windows.
const HIDE_BOTH = '1';
// SOAK_MAPS=1: each reading also by kind of mapping (heap, anonymous, shared
// memory, fonts, code, ...) per kind of process. SOAK_PROBE=<command> runs
// `<command> "<reading>" <host pid>` at each reading.
const MAPS = process.env.SOAK_MAPS === '1';
const PROBE = process.env.SOAK_PROBE;

function readOr(path: string): string {
  try {
    return readFileSync(path, 'utf8');
  } catch {
    return '';
  }
}

/** The host's process id: the process running the host binary in the harness's working directory. */
function hostPid(h: Harness): number {
  const exe = realpathSync(h.hostBinary);
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (readlinkSync(`/proc/${entry}/exe`) === exe && readlinkSync(`/proc/${entry}/cwd`) === h.hostDir)
        return Number(entry);
    } catch {
      // gone, or not ours to read
    }
  }
  throw new Error('the host process was not found');
}

/** The process and all its descendants. */
function tree(root: number): number[] {
  const parent = new Map<number, number>();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    const stat = readOr(`/proc/${entry}/stat`);
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    parent.set(Number(entry), Number(fields[1]));
  }
  const out = [root];
  for (let i = 0; i < out.length; i++) for (const [pid, ppid] of parent) if (ppid === out[i]) out.push(pid);
  return out;
}

/**
 * What a process of the tree is: the host, or the web engine's process type.
 * A renderer forked from a zygote keeps the zygote's command line (or a title
 * made of it).
 */
function kind(pid: number, root: number): string {
  if (pid === root) return 'host';
  const args = readOr(`/proc/${pid}/cmdline`);
  if (args.includes('--utility-sub-type=')) return 'utility';
  const type = /--type=([a-z-]+)/.exec(args)?.[1] ?? 'other';
  if (type !== 'zygote') return type;
  const stat = readOr(`/proc/${pid}/stat`);
  const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
  return parent === root ? 'zygote' : 'renderer';
}

/** What a mapping of /proc/PID/smaps holds, by its name. */
function mappingKind(name: string): string {
  if (name === '') return 'anonymous';
  if (name === '[heap]') return 'heap';
  if (name.startsWith('[stack')) return 'stack';
  if (name.startsWith('[')) return 'kernel';
  if (name.startsWith('/dev/shm/') || name.startsWith('/memfd:') || name.startsWith('/SYSV')) return 'shared memory';
  if (/\.(ttf|otf|ttc|pfb|woff2?)( \(deleted\))?$/i.test(name)) return 'fonts';
  if (/\.so(\.[\d.]+)?( \(deleted\))?$/.test(name) || name.endsWith('/lumora') || name.includes('QtWebEngineProcess'))
    return 'code';
  if (name.startsWith('/dev/')) return 'devices';
  return 'files';
}

interface TreeMemory {
  /** PSS summed over the tree, MiB. */
  pss: number;
  /** Private pages of the tree, MiB. */
  privateMib: number;
  /**
   * Resident pages of the tree, each counted once: private pages, and the
   * shared pages of each file (or shared memory object) once, as the process
   * of the tree that has most of them resident holds them. Unlike PSS and the
   * private figure, this does not move when programs outside the tree map the
   * same libraries (the host's code is most of its PSS).
   */
  onceMib: number;
  processes: number;
  /** Private MiB by kind of process. */
  byKind: Record<string, number>;
  /** PSS MiB by kind of process and kind of mapping. */
  byMapping: Record<string, Record<string, number>>;
}

/** The memory of the host's process tree, from each process's /proc/PID/smaps. */
function treeMemory(root: number): TreeMemory {
  const pids = tree(root);
  const m: TreeMemory = { pss: 0, privateMib: 0, onceMib: 0, processes: pids.length, byKind: {}, byMapping: {} };
  const sharedOnce = new Map<string, number>();
  for (const pid of pids) {
    const smaps = readOr(`/proc/${pid}/smaps`);
    if (!smaps) continue;
    const k = kind(pid, root);
    const ofKind = (m.byMapping[k] ??= {});
    const sharedHere = new Map<string, number>();
    let mapping = 'anonymous';
    let file = '';
    for (const line of smaps.split('\n')) {
      const head = /^[0-9a-f]+-[0-9a-f]+ \S+ \S+ (\S+) (\d+)\s*(.*)$/.exec(line);
      if (head) {
        mapping = mappingKind(head[3]!.trim());
        // "dev inode" names a file; anonymous memory (inode 0) has no name to share by.
        file = head[2] !== '0' ? `${head[1]} ${head[2]}` : '';
        continue;
      }
      const entry = /^(\w+):\s+(\d+) kB/.exec(line);
      if (!entry) continue;
      const mib = Number(entry[2]) / 1024;
      switch (entry[1]) {
        case 'Pss':
          m.pss += mib;
          ofKind[mapping] = (ofKind[mapping] ?? 0) + mib;
          break;
        case 'Private_Clean':
        case 'Private_Dirty':
          m.privateMib += mib;
          m.byKind[k] = (m.byKind[k] ?? 0) + mib;
          break;
        case 'Shared_Clean':
        case 'Shared_Dirty':
          if (file) sharedHere.set(file, (sharedHere.get(file) ?? 0) + mib);
          break;
      }
    }
    for (const [f, mib] of sharedHere) sharedOnce.set(f, Math.max(sharedOnce.get(f) ?? 0, mib));
  }
  m.onceMib = m.privateMib;
  for (const mib of sharedOnce.values()) m.onceMib += mib;
  return m;
}

const WINDOWS: WindowLabel[] = ['main', 'secondary'];

/**
 * Asks every window's engine to drop its caches (as under memory pressure)
 * and to collect its script garbage (twice: finalisers free more).
 */
async function collect(h: Harness): Promise<void> {
  for (const label of WINDOWS) {
    const cdp = await h.page(label).createCDPSession();
    try {
      await cdp.send('Memory.simulatePressureNotification', { level: 'critical' });
      await cdp.send('HeapProfiler.collectGarbage');
      await cdp.send('HeapProfiler.collectGarbage');
    } finally {
      await cdp.detach();
    }
  }
  await settle(1000);
}

/** Script heap in use, MiB (both windows' pages share one renderer and its heap). */
async function heap(h: Harness): Promise<number> {
  const cdp = await h.page('main').createCDPSession();
  try {
    const { usedSize } = await cdp.send('Runtime.getHeapUsage');
    return usedSize / 1048576;
  } finally {
    await cdp.detach();
  }
}

/** DOM nodes and listeners held by a window's document. */
async function domCounts(h: Harness, label: WindowLabel): Promise<string> {
  const cdp = await h.page(label).createCDPSession();
  try {
    const c = await cdp.send('Memory.getDOMCounters');
    return `${c.nodes}/${c.jsEventListeners}`;
  } finally {
    await cdp.detach();
  }
}

/** Opens a tool page and waits until it is there; sends again if the route message fell between two pages. */
async function visit(h: Harness, label: WindowLabel, route: string): Promise<void> {
  for (let attempt = 0; ; attempt++) {
    try {
      await goTo(h, label, route, 5000);
      return;
    } catch (err) {
      if (attempt >= 3) throw err;
      console.error(`  resending ${PREFIX[label]}${route}`);
    }
  }
}

interface Reading {
  what: string;
  pss: number;
  privateMib: number;
  onceMib: number;
  processes: number;
  byKind: Record<string, number>;
  heap: number;
  dom: string;
  byMapping: Record<string, Record<string, number>>;
}

const h = await startShown();
const readings: Reading[] = [];
const reopened: { name: string; ms: number }[] = [];
try {
  const root = hostPid(h);
  const read = async (what: string) => {
    const memory = treeMemory(root);
    const dom = `${await domCounts(h, 'main')}, ${await domCounts(h, 'secondary')}`;
    readings.push({ what, ...memory, heap: await heap(h), dom });
    // A look of one's own at the same moment (malloc statistics, a heap profile).
    if (PROBE) spawnSync(PROBE, [what, String(root)], { stdio: 'inherit' });
    console.error(`  ${what}: PSS ${memory.pss.toFixed(1)} MiB, pages once ${memory.onceMib.toFixed(1)} MiB`);
  };
  await settle(5000);
  await read('after start');
  for (let round = 1; round <= ROUNDS; round++) {
    for (const tool of TOOL_PAGES) {
      await visit(h, tool.window, tool.route);
      await settle(400);
    }
    if (round === 1 || (round === HALF && round !== ROUNDS)) {
      await read(`after round ${round}`);
      await collect(h);
      await read(`after round ${round}, collected`);
    } else if (round % 5 === 0 && round !== ROUNDS) {
      await read(`after round ${round}`);
    }
  }
  await read(`after round ${ROUNDS}`);
  await collect(h);
  await read(`after round ${ROUNDS}, collected`);

  await h.sendToHost(HIDE_BOTH);
  for (const label of WINDOWS) await h.waitForVisibility(label, 'hidden');
  await settle(HIDDEN_MS);
  await read('after the hidden minute');
  await collect(h);
  await read('after the hidden minute, collected');

  await h.sendToHost('00');
  await h.sendToHost('01');
  for (const label of WINDOWS) await h.waitForVisibility(label, 'visible');
  await settle(2000);
  for (const tool of TOOL_PAGES) {
    // From the window's other page, as the warm opens are.
    await visit(h, tool.window, elsewhere(tool));
    await settle();
    reopened.push({ name: tool.name, ms: (await openTool(h, tool)).page });
    await settle();
  }
} finally {
  await h.close();
}

console.log(`memory across ${ROUNDS} rounds of the ${TOOL_PAGES.length} tool pages (host process tree):`);
console.log(
  `  ${'when'.padEnd(36)} ${'PSS MiB'.padStart(8)} ${'private'.padStart(8)} ${'once'.padStart(8)} procs  script heap MiB  DOM nodes/listeners (main, secondary)  private MiB by process`,
);
for (const r of readings) {
  const kinds = Object.entries(r.byKind)
    .map(([k, v]) => `${k} ${v.toFixed(0)}`)
    .join(', ');
  console.log(
    `  ${r.what.padEnd(36)} ${r.pss.toFixed(1).padStart(8)} ${r.privateMib.toFixed(1).padStart(8)} ${r.onceMib.toFixed(1).padStart(8)} ${String(r.processes).padStart(5)}  ${r.heap.toFixed(1).padStart(15)}  ${r.dom.padEnd(38)} ${kinds}`,
  );
}
if (MAPS) {
  console.log('  PSS MiB by kind of mapping, per kind of process:');
  for (const r of readings) {
    console.log(`  ${r.what}:`);
    for (const [k, maps] of Object.entries(r.byMapping)) {
      const parts = Object.entries(maps)
        .filter(([, v]) => v >= 0.5)
        .sort((a, b) => b[1] - a[1])
        .map(([m, v]) => `${m} ${v.toFixed(1)}`);
      console.log(`    ${k.padEnd(10)} ${parts.join(', ')}`);
    }
  }
}
const base = readings.find((r) => r.what === 'after round 1, collected');
const end = readings.find((r) => r.what === `after round ${ROUNDS}, collected`);
if (base && end) {
  console.log(
    `  growth from round 1 to round ${ROUNDS}, both collected: PSS ${(end.pss - base.pss).toFixed(1)} MiB, private ${(end.privateMib - base.privateMib).toFixed(1)} MiB`,
  );
  const half = readings.find((r) => r.what === `after round ${HALF}, collected`);
  if (half && half !== base)
    console.log(
      `  growth from round ${HALF} to round ${ROUNDS}, both collected: PSS ${(end.pss - half.pss).toFixed(1)} MiB, private ${(end.privateMib - half.privateMib).toFixed(1)} MiB`,
    );
  if (process.env.BENCH_TABLE)
    appendFileSync(process.env.BENCH_TABLE, `soak PSS\t${base.pss.toFixed(1)}\t${end.pss.toFixed(1)}\tMiB\n`);
}

const byName = (what: string) => readings.find((r) => r.what === what);
const started = byName('after start');
const rows: string[] = [];
if (started) {
  for (const what of ['after the hidden minute', 'after the hidden minute, collected']) {
    const r = byName(what);
    if (!r) continue;
    console.log(
      `  ${what}: PSS ${(r.pss / started.pss).toFixed(2)}x the rendered start (goal 1.3x), pages once ${(r.onceMib / started.onceMib).toFixed(2)}x, private ${(r.privateMib / started.privateMib).toFixed(2)}x`,
    );
    const when = what.replace('after the ', '');
    rows.push(`PSS ${when} / rendered start (goal 1.3x)\t${started.pss.toFixed(1)}\t${r.pss.toFixed(1)}\tMiB`);
    rows.push(
      `pages once ${when} / rendered start (goal 1.3x)\t${started.onceMib.toFixed(1)}\t${r.onceMib.toFixed(1)}\tMiB`,
    );
  }
}
if (reopened.length > 0) {
  const slowest = reopened.reduce((a, b) => (b.ms > a.ms ? b : a));
  console.log(
    `  opens after the hidden minute (ms): ${reopened.map((r) => `${r.name} ${r.ms.toFixed(0)}`).join(', ')}; median ${median(reopened.map((r) => r.ms)).toFixed(0)}`,
  );
  rows.push(`open after the hidden minute, slowest (${slowest.name})\t50\t${slowest.ms.toFixed(0)}\tms`);
}
if (process.env.BENCH_TABLE && rows.length > 0)
  appendFileSync(process.env.BENCH_TABLE, rows.map((r) => `${r}\n`).join(''));
