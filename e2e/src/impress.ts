// A real LibreOffice Impress with our extension, as the add-in of an
// end-to-end run: addins/impress/tests/driver.py starts it (throwaway
// profile, extension added by unopkg, a new presentation) on the test's X
// display and answers JSON-line requests that press the toolbar's commands
// and read the slide over UNO.

import { spawn, type ChildProcess } from 'node:child_process';
import { execFile } from 'node:child_process';
import { createWriteStream, mkdirSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { createInterface } from 'node:readline';
import type { Harness } from './harness.js';
import { waitFor } from './wait.js';

const repoDir = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');
const driverPath = join(repoDir, 'addins', 'impress', 'tests', 'driver.py');

export interface SlideShape {
  type: string;
  x: number;
  y: number;
  width: number;
  height: number;
  selected: boolean;
  z: number;
  fill?: number;
  transparency?: number;
  angle?: number;
}

export interface Slide {
  width: number;
  height: number;
  shapes: SlideShape[];
}

export class Impress {
  private seq = 0;
  private waiting = new Map<number, { ok: (v: unknown) => void; fail: (e: Error) => void }>();
  private constructor(
    private readonly proc: ChildProcess,
    readonly port: number,
    readonly exportDir: string,
  ) {}

  /**
   * Starts LibreOffice with the extension serving the link on `port`
   * (`extension: false`: the same LibreOffice without it, for comparisons).
   */
  static async start(
    port: number,
    env: NodeJS.ProcessEnv,
    logFile: string,
    timeoutMs = 120_000,
    opts: { extension?: boolean } = {},
  ): Promise<Impress> {
    mkdirSync(dirname(logFile), { recursive: true });
    const args = opts.extension === false ? [driverPath, '--without-extension'] : [driverPath];
    const proc = spawn('/usr/bin/python3', args, {
      env: { ...env, LUMORA_ADDIN_PORT: String(port) },
      stdio: ['pipe', 'pipe', 'pipe'],
      detached: true,
    });
    const log = createWriteStream(logFile);
    proc.stderr?.pipe(log);
    const lines = createInterface({ input: proc.stdout! });
    let impress: Impress | null = null;
    const ready = new Promise<Impress>((ok, fail) => {
      const timer = setTimeout(() => fail(new Error('LibreOffice did not start in time')), timeoutMs);
      proc.once('exit', (code) => fail(new Error(`the Impress driver ended (${code}); see ${logFile}`)));
      lines.on('line', (line) => {
        const msg = JSON.parse(line) as { ready?: boolean; port?: number; exports?: string; id?: number };
        if (msg.ready) {
          clearTimeout(timer);
          impress = new Impress(proc, msg.port!, msg.exports!);
          ok(impress);
        } else if (impress && msg.id !== undefined) impress.answer(msg as never);
      });
    });
    return ready;
  }

  private answer(msg: { id: number; ok: boolean; result?: unknown; error?: string }): void {
    const w = this.waiting.get(msg.id);
    this.waiting.delete(msg.id);
    if (!w) return;
    if (msg.ok) w.ok(msg.result);
    else w.fail(new Error(msg.error));
  }

  private call<T>(op: string, ...args: unknown[]): Promise<T> {
    const id = ++this.seq;
    return new Promise<T>((ok, fail) => {
      this.waiting.set(id, { ok: ok as (v: unknown) => void, fail });
      this.proc.stdin!.write(JSON.stringify({ id, op, args }) + '\n');
    });
  }

  /** Presses a toolbar or menu entry of the LUMORA toolbar: "vnd.lumora:" + route. */
  press(route: string): Promise<void> {
    return this.call('press', `vnd.lumora:${route}`);
  }
  clear(): Promise<void> {
    return this.call('clear');
  }
  /** Adds a rectangle (1/100 mm, fill 0xRRGGBB); returns its index for `select`. */
  addRect(x: number, y: number, w: number, h: number, fill: number): Promise<number> {
    return this.call('add_rect', x, y, w, h, fill);
  }
  select(indices: number[]): Promise<void> {
    return this.call('select', indices);
  }
  slide(): Promise<Slide> {
    return this.call('slide');
  }
  slidesIn(path: string): Promise<number> {
    return this.call('slides_in', path);
  }
  /** The LUMORA toolbar's entries as accessibility reports them. */
  toolbar(): Promise<{ label: string; shown: boolean }[]> {
    return this.call('toolbar');
  }
  log(): Promise<string> {
    return this.call('log');
  }
  /** The process id LibreOffice runs as (soffice.bin is its child). */
  pid(): Promise<number> {
    return this.call('pid');
  }

  private get running(): boolean {
    return this.proc.exitCode === null && this.proc.signalCode === null;
  }

  async close(): Promise<void> {
    if (!this.running) return;
    const ended = new Promise<void>((ok) => this.proc.once('exit', () => ok()));
    await Promise.race([this.call('quit'), new Promise((ok) => setTimeout(ok, 5000))]);
    this.proc.stdin?.end();
    await Promise.race([ended, new Promise((ok) => setTimeout(ok, 25_000))]);
    if (this.running && this.proc.pid) {
      try {
        process.kill(-this.proc.pid, 'SIGKILL');
      } catch (e) {
        if ((e as NodeJS.ErrnoException).code !== 'ESRCH') throw e;
      }
    }
  }
}

/** A picture of the whole X screen (Impress and the companion's windows side by side). */
export async function screenshotScreen(file: string): Promise<void> {
  mkdirSync(dirname(file), { recursive: true });
  await promisify(execFile)('import', ['-window', 'root', file], { timeout: 20_000 });
}

/** Presses a LUMORA toolbar entry and waits for its page in the shown main window. */
export async function openImpressTool(h: Harness, route: string, pageName: string): Promise<void> {
  const page = h.page('main');
  await waitFor(
    `the ${pageName} page after pressing vnd.lumora:${route}`,
    async () => {
      if (await page.$(`[data-page="${pageName}"]`)) return true;
      // Right after start the pages may still be connecting: press again.
      await h.impress.press(route);
      await new Promise((r) => setTimeout(r, 700));
      return !!(await page.$(`[data-page="${pageName}"]`));
    },
    { timeoutMs: 30_000, describe: async () => `it is on ${await page.evaluate(() => location.pathname)}` },
  );
  await h.waitForVisibility('main', 'visible');
}

/** Waits until the current slide's shapes pass `check`; returns them. */
export async function waitForSlide(
  h: Harness,
  what: string,
  check: (s: SlideShape[]) => boolean,
  timeoutMs = 20_000,
): Promise<SlideShape[]> {
  let last: SlideShape[] = [];
  await waitFor(
    what,
    async () => {
      last = (await h.impress.slide()).shapes;
      return check(last);
    },
    { timeoutMs, describe: async () => JSON.stringify(last) },
  );
  return last;
}
