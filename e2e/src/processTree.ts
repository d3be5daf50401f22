// What a process tree costs, read from /proc: CPU time and context switches
// of every thread (by thread name), and proportional set size. For the
// benchmarks that put one program's idle minute beside another's.

import { readdirSync, readFileSync } from 'node:fs';

function readOr(file: string): string {
  try {
    return readFileSync(file, 'utf8');
  } catch {
    return ''; // the process or thread ended while we looked
  }
}

/** Fields after the command name of a stat line (the name may hold spaces and brackets). */
function statFields(stat: string): string[] {
  return stat.slice(stat.lastIndexOf(')') + 2).split(' ');
}

/** The root and every process below it, alive now. */
export function treeOf(root: number): number[] {
  const children = new Map<number, number[]>();
  for (const name of readdirSync('/proc')) {
    const pid = Number(name);
    if (!Number.isInteger(pid)) continue;
    const stat = readOr(`/proc/${pid}/stat`);
    if (!stat) continue;
    const parent = Number(statFields(stat)[1]);
    children.set(parent, [...(children.get(parent) ?? []), pid]);
  }
  const out: number[] = [];
  const todo = [root];
  while (todo.length) {
    const pid = todo.pop()!;
    out.push(pid);
    todo.push(...(children.get(pid) ?? []));
  }
  return out;
}

export interface TreeSample {
  /** "pid/tid" -> nanoseconds on a CPU so far (the scheduler's own count, finer than clock ticks) */
  threadNs: Map<string, number>;
  /** "process name/thread name" -> nanoseconds on a CPU so far */
  onCpu: Map<string, number>;
  /** "process name/thread name" -> voluntary + involuntary context switches so far */
  switches: Map<string, number>;
}

/** CPU time and context switches so far of every thread of the tree, also summed by process and thread name. */
export function sampleTree(root: number): TreeSample {
  const threadNs = new Map<string, number>();
  const onCpu = new Map<string, number>();
  const switches = new Map<string, number>();
  for (const pid of treeOf(root)) {
    const proc = readOr(`/proc/${pid}/comm`).trim();
    let tids: string[];
    try {
      tids = readdirSync(`/proc/${pid}/task`);
    } catch {
      continue;
    }
    for (const tid of tids) {
      const base = `/proc/${pid}/task/${tid}`;
      const sched = readOr(`${base}/schedstat`);
      if (!sched) continue;
      const ns = Number(sched.split(' ')[0]);
      threadNs.set(`${pid}/${tid}`, ns);
      const key = `${proc}/${readOr(`${base}/comm`).trim()}`;
      onCpu.set(key, (onCpu.get(key) ?? 0) + ns);
      const status = readOr(`${base}/status`);
      const n = [...status.matchAll(/^(?:non)?voluntary_ctxt_switches:\s+(\d+)$/gm)].reduce(
        (a, m) => a + Number(m[1]),
        0,
      );
      switches.set(key, (switches.get(key) ?? 0) + n);
    }
  }
  return { threadNs, onCpu, switches };
}

export interface TreeUsage {
  /** CPU time in % of one core */
  cpu: number;
  /** context switches per second (how often the tree wakes) */
  wakeups: number;
  /** the busiest threads by CPU, % of one core, and their wake-ups per second */
  threads: { name: string; cpu: number; wakeups: number }[];
}

/** What the tree used between two samples `ms` apart. */
export function usageBetween(a: TreeSample, b: TreeSample, ms: number): TreeUsage {
  const pct = (ns: number) => (ns / 1e6 / ms) * 100;
  const perSecond = (n: number) => (n * 1000) / ms;
  const threads = [...b.onCpu.keys()]
    .map((name) => ({
      name,
      cpu: Math.max(0, pct(b.onCpu.get(name)! - (a.onCpu.get(name) ?? 0))),
      wakeups: Math.max(0, perSecond((b.switches.get(name) ?? 0) - (a.switches.get(name) ?? 0))),
    }))
    .filter((t) => t.cpu > 0 || t.wakeups > 0)
    .sort((x, y) => y.cpu - x.cpu || y.wakeups - x.wakeups);
  return {
    // Threads that ended between the samples are missing: fine for a quiet minute.
    cpu: pct([...b.threadNs].reduce((s, [id, ns]) => s + ns - (a.threadNs.get(id) ?? 0), 0)),
    wakeups: threads.reduce((s, t) => s + t.wakeups, 0),
    threads: threads.slice(0, 6),
  };
}

/**
 * Memory of the tree in MiB: proportional set size (shared pages split among
 * every process that maps them, so it moves with whatever else runs the same
 * libraries) and the private pages alone (what the tree itself holds).
 */
export function treeMemoryMiB(root: number): { pss: number; private: number } {
  let pss = 0;
  let own = 0;
  for (const pid of treeOf(root)) {
    const rollup = readOr(`/proc/${pid}/smaps_rollup`);
    const kb = (field: string) => Number(new RegExp(`^${field}:\\s+(\\d+) kB$`, 'm').exec(rollup)?.[1] ?? 0);
    pss += kb('Pss');
    own += kb('Private_Clean') + kb('Private_Dirty');
  }
  return { pss: pss / 1024, private: own / 1024 };
}
