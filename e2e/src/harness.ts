// Starts the real host beside the two stand-ins on free loopback ports, attaches
// to its two windows over the DevTools protocol and gives tests what they need
// to act as the add-in and to look at the pages and the store.

import { spawn, type ChildProcess } from 'node:child_process';
import { createWriteStream, existsSync, mkdirSync, mkdtempSync, rmSync, type WriteStream } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer, { type Browser, type Page } from 'puppeteer-core';
import { bridgeCall, hostLabel } from './bridge.js';
import { waitFor, withTimeout } from './wait.js';
import { Impress } from './impress.js';

export type WindowLabel = 'main' | 'secondary';

/** One message as the add-in simulator logged it. `dir` "in" = received by the simulator. */
export interface LoggedMessage {
  seq: number;
  time: string;
  dir: 'in' | 'out';
  conn: number;
  kind: 'host' | 'page' | 'unknown';
  text: string;
  note?: string;
}

export interface HarnessOptions {
  /** Where screenshots and process logs go; default e2e/output. */
  outputDir?: string;
  /** Bound on the whole start-up (stand-ins, host, both pages). */
  startTimeoutMs?: number;
  /**
   * Who plays the add-in: the simulator (default), LibreOffice Impress with
   * our extension, or nobody (the host's add-in port has nobody behind it).
   */
  addin?: 'simulator' | 'impress' | 'none';
  /** Command-line arguments of the host. */
  hostArgs?: string[];
  /** More environment for the host (an update endpoint and key, a PATH, a display scale). */
  hostEnv?: NodeJS.ProcessEnv;
}

const e2eDir = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const repoDir = resolve(e2eDir, '..');

// Each window's route when the host opens it; used to tell the two targets apart.
const StartRoute: Record<WindowLabel, string> = { main: '/4', secondary: '/about' };

/** Asks the system for a loopback port that is free right now. */
export function freePort(): Promise<number> {
  return new Promise((ok, fail) => {
    const srv = createServer();
    srv.once('error', fail);
    srv.listen(0, '127.0.0.1', () => {
      const addr = srv.address();
      srv.close(() => (addr && typeof addr === 'object' ? ok(addr.port) : fail(new Error('no port'))));
    });
  });
}

async function getJson<T>(url: string, init?: RequestInit): Promise<T> {
  const res = await fetch(url, { ...init, signal: AbortSignal.timeout(10_000) });
  const text = await res.text();
  if (!res.ok) throw new Error(`${init?.method ?? 'GET'} ${url}: ${res.status} ${text}`);
  return JSON.parse(text) as T;
}

/** A child process in its own process group, its output copied to a log file. */
class Child {
  readonly proc: ChildProcess;
  private readonly log: WriteStream;
  private output = '';
  private exited: Promise<void>;

  constructor(
    readonly name: string,
    command: string,
    args: string[],
    opts: { cwd: string; env: NodeJS.ProcessEnv; logFile: string },
  ) {
    this.log = createWriteStream(opts.logFile);
    this.proc = spawn(command, args, {
      cwd: opts.cwd,
      env: opts.env,
      detached: true,
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    const keep = (chunk: Buffer) => {
      this.output += chunk.toString('utf8');
      this.log.write(chunk);
    };
    this.proc.stdout?.on('data', keep);
    this.proc.stderr?.on('data', keep);
    this.exited = new Promise((done) => this.proc.once('exit', () => done()));
    this.proc.once('error', (e) => {
      this.output += `\n[e2e] cannot start ${name}: ${e.message}\n`;
    });
  }

  get running(): boolean {
    return this.proc.exitCode === null && this.proc.signalCode === null;
  }

  /** How it ended, for error messages. */
  status(): string {
    return this.proc.signalCode ? `killed by ${this.proc.signalCode}` : `exit code ${this.proc.exitCode}`;
  }

  text(): string {
    return this.output;
  }

  /** Waits for the JSON line a stand-in prints when it listens. */
  async readyLine<T>(timeoutMs: number): Promise<T> {
    let found: T | undefined;
    await waitFor(
      `${this.name} to print its ready line`,
      () => {
        if (!this.running)
          throw new Error(`${this.name} exited early (${this.status()}):\n${this.output.slice(-2000)}`);
        for (const line of this.output.split('\n')) {
          if (!line.startsWith('{')) continue;
          try {
            const v = JSON.parse(line) as { ready?: boolean };
            if (v.ready) {
              found = v as T;
              return true;
            }
          } catch {
            // a log line that merely starts with a brace
          }
        }
        return false;
      },
      { timeoutMs },
    );
    return found as T;
  }

  /** Sends SIGTERM to the process alone; resolves with its exit code, or null if it still runs after `ms`. */
  async terminate(ms: number): Promise<number | null> {
    if (this.proc.pid === undefined || !this.running) return this.proc.exitCode;
    this.proc.kill('SIGTERM');
    const ended = await Promise.race([this.exited.then(() => true), sleep(ms).then(() => false)]);
    return ended ? this.proc.exitCode : null;
  }

  /** Ends the whole process group: TERM, then KILL if it lingers. */
  async stop(): Promise<void> {
    if (this.proc.pid !== undefined && this.running) {
      signalGroup(this.proc.pid, 'SIGTERM');
      const ended = await Promise.race([this.exited.then(() => true), sleep(5000).then(() => false)]);
      if (!ended) {
        console.warn(`[e2e] ${this.name} ignored SIGTERM; killing it`);
        signalGroup(this.proc.pid, 'SIGKILL');
        await Promise.race([this.exited, sleep(2000)]);
      }
    }
    // Leftover helpers of the group (e.g. web engine processes) go too.
    if (this.proc.pid !== undefined) signalGroup(this.proc.pid, 'SIGKILL');
    await new Promise<void>((done) => this.log.end(done));
  }

  killNow(): void {
    if (this.proc.pid !== undefined) signalGroup(this.proc.pid, 'SIGKILL');
  }

  /** Its exit code once it has ended by itself, or null if it still runs after `ms`. */
  async ended(ms: number): Promise<number | null> {
    if (!this.running) return this.proc.exitCode;
    const done = await Promise.race([this.exited.then(() => true), sleep(ms).then(() => false)]);
    return done ? this.proc.exitCode : null;
  }
}

function signalGroup(pid: number, sig: NodeJS.Signals): void {
  try {
    process.kill(-pid, sig);
  } catch (e) {
    if ((e as NodeJS.ErrnoException).code !== 'ESRCH')
      console.warn(`[e2e] kill -${sig} -${pid}: ${(e as Error).message}`);
  }
}

function sleep(ms: number): Promise<void> {
  return new Promise((r) => setTimeout(r, ms));
}

function toolCommand(tool: string): { cwd: string; bin: string } {
  const cwd = join(repoDir, 'tools', tool);
  const bin = join(cwd, 'node_modules', '.bin', 'tsx');
  if (!existsSync(bin)) throw new Error(`${cwd} has no node_modules: run scripts/bootstrap (or npm ci there) first`);
  return { cwd, bin };
}

export class Harness {
  private children: Child[] = [];
  private browser: Browser | null = null;
  private pages = new Map<WindowLabel, Page>();
  private workDir = '';
  private hostStarts = 0;
  private hostEnvironment: NodeJS.ProcessEnv = {};
  private hostBinaryPath = '';
  private exitHook = () => this.children.forEach((c) => c.killNow());
  adminUrl = '';
  servicesUrl = '';
  servicesAdminUrl = '';
  addinPort = 0;
  devtoolsPort = 0;
  readonly outputDir: string;
  private readonly startTimeoutMs: number;
  private readonly addinKind: 'simulator' | 'impress' | 'none';
  private readonly hostArgs: string[];
  private impressOffice: Impress | null = null;
  private readonly extraHostEnv: NodeJS.ProcessEnv;

  private constructor(opts: HarnessOptions) {
    this.outputDir = opts.outputDir ?? process.env.LUMORA_E2E_OUTPUT ?? join(e2eDir, 'output');
    this.startTimeoutMs = opts.startTimeoutMs ?? 60_000;
    this.addinKind = opts.addin ?? 'simulator';
    this.hostArgs = opts.hostArgs ?? [];
    this.extraHostEnv = opts.hostEnv ?? {};
  }

  /** The LibreOffice playing the add-in (with `addin: 'impress'`). */
  get impress(): Impress {
    if (!this.impressOffice) throw new Error('this run has no Impress: start the harness with addin "impress"');
    return this.impressOffice;
  }

  /** Starts everything; on any failure stops what did start and throws. */
  static async start(opts: HarnessOptions = {}): Promise<Harness> {
    const h = new Harness(opts);
    try {
      await h.boot();
    } catch (e) {
      await h.close();
      throw e;
    }
    return h;
  }

  /** The host binary and the environment it was started with (to start another one beside it). */
  get hostBinary(): string {
    return this.hostBinaryPath;
  }
  get hostEnv(): NodeJS.ProcessEnv {
    return { ...this.hostEnvironment };
  }

  /** The host's exit code once it has ended by itself, or null if it still runs after `ms`. */
  async hostExit(ms = 10_000): Promise<number | null> {
    const host = this.children.find((c) => c.name === 'host');
    if (!host) throw new Error('the host was not started');
    return host.ended(ms);
  }

  /** kill -9 of the host and its helper processes; the stand-ins keep running. */
  async killHost(): Promise<void> {
    const host = this.children.find((c) => c.name === 'host');
    if (!host) throw new Error('the host was not started');
    if (this.browser) {
      await this.browser.disconnect().catch(() => undefined);
      this.browser = null;
    }
    host.killNow();
    await host.ended(5000);
  }

  /** Whether the host still runs (a host that crashed has no exit code, only a signal). */
  get hostRunning(): boolean {
    return this.children.some((c) => c.name === 'host' && c.running);
  }

  /** The running host's process id (its web engine processes are its descendants). */
  get hostPid(): number {
    const host = this.children.find((c) => c.name === 'host' && c.running);
    if (!host?.proc.pid) throw new Error('the host is not running');
    return host.proc.pid;
  }

  /**
   * Drops the DevTools connection (the host keeps running): a benchmark of an
   * idle host must not count the protocol's own traffic.
   */
  async detach(): Promise<void> {
    this.pages.clear();
    if (this.browser) await this.browser.disconnect().catch(() => undefined);
    this.browser = null;
  }

  /**
   * Connects to the running host's DevTools endpoint again after `detach`,
   * finding each window's page wherever it is now (by the label the host gave it).
   */
  async reattach(): Promise<void> {
    if (this.browser) return;
    this.browser = await this.connect();
    for (const target of this.browser.targets()) {
      if (target.type() !== 'page' || !target.url().startsWith('lumora://localhost/')) continue;
      const page = await target.page();
      if (!page) continue;
      const label = await hostLabel(page).catch(() => '');
      if (label === 'main' || label === 'secondary') this.pages.set(label, page);
    }
    for (const label of ['main', 'secondary'] as const)
      if (!this.pages.has(label)) throw new Error(`the ${label} window's page was not found again`);
  }

  /** Connects to the host's DevTools endpoint. */
  private connect(): Promise<Browser> {
    return puppeteer.connect({
      browserURL: `http://127.0.0.1:${this.devtoolsPort}`,
      defaultViewport: null,
      protocolTimeout: 20_000,
    });
  }

  /** Where the add-in (the simulator) writes the pictures it answers with. */
  addinExportDir = '';

  /** The host's working directory (its store lives in lumora_store/ there). */
  get hostDir(): string {
    return this.workDir;
  }

  private async boot(): Promise<void> {
    const binary = process.env.LUMORA_HOST_BINARY ?? join(repoDir, 'build', 'host', 'lumora');
    if (!existsSync(binary))
      throw new Error(`host binary ${binary} not found: build it (make build) or set LUMORA_HOST_BINARY`);
    mkdirSync(this.outputDir, { recursive: true });
    this.workDir = mkdtempSync(join(tmpdir(), 'lumora-e2e-'));
    process.once('exit', this.exitHook);
    const logs = join(this.outputDir, 'logs');
    mkdirSync(logs, { recursive: true });

    const services = toolCommand('dev-services');
    const dev = new Child('dev-services', services.bin, ['src/main.ts', '--port', '0'], {
      cwd: services.cwd,
      env: { ...process.env },
      logFile: join(logs, 'dev-services.log'),
    });
    this.children.push(dev);
    if (this.addinKind === 'impress') {
      const devReady = await dev.readyLine<{ ports: { http: number }; urls: { admin: string } }>(this.startTimeoutMs);
      this.servicesUrl = `http://127.0.0.1:${devReady.ports.http}`;
      this.servicesAdminUrl = devReady.urls.admin;
      this.addinPort = await freePort();
      // The harness starts the host itself: the extension's own start of the
      // companion is pointed at a program that does nothing.
      this.impressOffice = await Impress.start(
        this.addinPort,
        { ...process.env, LUMORA_COMPANION: 'true' },
        join(logs, 'impress.log'),
      );
      await this.startHost();
      return;
    }
    if (this.addinKind === 'simulator') {
      // The add-in's pictures go into a folder of the user's alone, which the
      // host is told about: only fresh files there are the add-in's answers.
      this.addinExportDir = join(this.workDir, 'addin-export');
      mkdirSync(this.addinExportDir, { mode: 0o700 });
      const simulator = toolCommand('addin-simulator');
      const sim = new Child(
        'addin-simulator',
        simulator.bin,
        [
          'src/main.ts',
          '--ws-port',
          '0',
          '--console-port',
          '0',
          '--show-on-connect',
          '0',
          '--work-dir',
          this.addinExportDir,
        ],
        { cwd: simulator.cwd, env: { ...process.env }, logFile: join(logs, 'addin-simulator.log') },
      );
      this.children.push(sim);
      const simReady = await sim.readyLine<{ ports: { ws: number }; urls: { admin: string } }>(this.startTimeoutMs);
      this.adminUrl = simReady.urls.admin;
      this.addinPort = simReady.ports.ws;
    } else {
      this.addinPort = await freePort();
    }
    const devReady = await dev.readyLine<{ ports: { http: number }; urls: { admin: string } }>(this.startTimeoutMs);
    this.servicesUrl = `http://127.0.0.1:${devReady.ports.http}`;
    this.servicesAdminUrl = devReady.urls.admin;
    await this.startHost();
  }

  /**
   * Starts the host on the same working directory (its store and web
   * profile) and attaches to both windows' pages; used by boot and restartHost.
   */
  private async startHost(): Promise<void> {
    const binary = process.env.LUMORA_HOST_BINARY ?? join(repoDir, 'build', 'host', 'lumora');
    const logs = join(this.outputDir, 'logs');
    this.pages.clear();
    this.hostStarts++;
    this.devtoolsPort = await freePort();

    // The host keeps its web profile and local application data under the
    // user's data folders: point those into the temporary directory too.
    const env: NodeJS.ProcessEnv = {
      ...process.env,
      LUMORA_ADDIN_PORT: String(this.addinPort),
      ...(this.addinExportDir ? { LUMORA_ADDIN_EXPORT_DIR: this.addinExportDir } : {}),
      LUMORA_DEV_SERVICES: this.servicesUrl,
      QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${this.devtoolsPort}`,
      QTWEBENGINE_CHROMIUM_FLAGS: process.env.QTWEBENGINE_CHROMIUM_FLAGS ?? '--no-sandbox --ignore-gpu-blocklist',
      XDG_DATA_HOME: join(this.workDir, 'data'),
      XDG_CACHE_HOME: join(this.workDir, 'cache'),
      XDG_CONFIG_HOME: join(this.workDir, 'config'),
      ...(this.impressOffice ? { LUMORA_ADDIN_EXPORT_DIR: this.impressOffice.exportDir } : {}),
      ...this.extraHostEnv,
    };
    if (!env.DISPLAY && !env.WAYLAND_DISPLAY)
      throw new Error('no display: run the suite under xvfb-run (see e2e/README.md)');
    this.hostEnvironment = env;
    this.hostBinaryPath = binary;
    const host = new Child('host', binary, this.hostArgs, {
      cwd: this.workDir,
      env,
      logFile: join(logs, this.hostStarts === 1 ? 'host.log' : `host-${this.hostStarts}.log`),
    });
    this.children.push(host);

    const browserURL = `http://127.0.0.1:${this.devtoolsPort}`;
    await waitFor(
      'the host to open its DevTools endpoint',
      async () => {
        if (!host.running) throw new Error(`host exited early (${host.status()}):\n${host.text().slice(-3000)}`);
        try {
          await getJson(`${browserURL}/json/version`);
          return true;
        } catch {
          return false;
        }
      },
      { timeoutMs: this.startTimeoutMs },
    );
    this.browser = await this.connect();

    for (const label of ['main', 'secondary'] as const) {
      const path = StartRoute[label];
      const target = await this.browser.waitForTarget(
        (t) => t.type() === 'page' && t.url() === `lumora://localhost${path}`,
        { timeout: this.startTimeoutMs },
      );
      const page = await target.page();
      if (!page) throw new Error(`no page for the ${label} window`);
      this.pages.set(label, page);
    }
    // Both documents loaded and the bridge is up.
    for (const label of ['main', 'secondary'] as const) {
      const page = this.page(label);
      await waitFor(
        `the ${label} page to load`,
        () => page.evaluate(() => document.readyState === 'complete' && !!(window as { qt?: unknown }).qt),
        { timeoutMs: this.startTimeoutMs },
      );
    }
  }

  /** Ends the host (SIGTERM) and starts it again on the same store, as a user restarting the program. */
  async restartHost(): Promise<void> {
    const code = await this.terminateHost();
    if (code === null) throw new Error('the host did not end within 10 s');
    this.children = this.children.filter((c) => c.name !== 'host');
    await this.startHost();
  }

  /** The page of any window whose address starts with `prefix` (e.g. an outside window), once it is there. */
  async pageAt(prefix: string, timeoutMs = 15_000): Promise<Page> {
    if (!this.browser) throw new Error('not attached to the host');
    const target = await this.browser.waitForTarget((t) => t.type() === 'page' && t.url().startsWith(prefix), {
      timeout: timeoutMs,
    });
    const page = await target.page();
    if (!page) throw new Error(`no page at ${prefix}`);
    return page;
  }

  /** The page of a window, found by the route the host opened it on. */
  page(label: WindowLabel): Page {
    const p = this.pages.get(label);
    if (!p) throw new Error(`no page attached for window ${label}`);
    return p;
  }

  /** Sends a text to the host connection as the add-in; answers how many connections got it. */
  async sendToHost(text: string): Promise<number> {
    const r = await getJson<{ sent: number }>(`${this.adminUrl}/send`, postJson({ to: 'host', text }));
    return r.sent;
  }

  /** Sends a text to every page connection as the add-in. */
  async sendToPages(text: string): Promise<number> {
    const r = await getJson<{ sent: number }>(`${this.adminUrl}/send`, postJson({ to: 'pages', text }));
    return r.sent;
  }

  /** Every message the simulator logged, both directions, after `since` (a seq). */
  async messages(since = 0): Promise<LoggedMessage[]> {
    return getJson<LoggedMessage[]>(`${this.adminUrl}/messages?since=${since}`);
  }

  /** What the simulator received (from the host and the pages), after `since`. */
  async received(since = 0): Promise<LoggedMessage[]> {
    return getJson<LoggedMessage[]>(`${this.adminUrl}/messages?since=${since}&dir=in`);
  }

  /** The seq of the newest logged message: pass it as `since` to look only at what follows. */
  async mark(): Promise<number> {
    const all = await this.messages();
    return all.length ? all[all.length - 1].seq : 0;
  }

  /** Waits until a received message matches; returns it. */
  async waitForReceived(
    predicate: (m: LoggedMessage) => boolean,
    opts: { since?: number; timeoutMs?: number; what?: string } = {},
  ): Promise<LoggedMessage> {
    let hit: LoggedMessage | undefined;
    await waitFor(
      opts.what ?? 'the simulator to receive a matching message',
      async () => {
        hit = (await this.received(opts.since ?? 0)).find(predicate);
        return !!hit;
      },
      {
        timeoutMs: opts.timeoutMs ?? 10_000,
        describe: async () => JSON.stringify(await this.received(opts.since ?? 0)),
      },
    );
    return hit as LoggedMessage;
  }

  /** Open connections of the simulator and their kind. */
  async connections(): Promise<{ id: number; kind: string }[]> {
    return getJson(`${this.adminUrl}/connections`);
  }

  /** Calls a host command from a window's page through its web channel; resolves to the reply. */
  async callHost(label: WindowLabel, command: string, args: object = {}): Promise<{ ok: boolean; result: unknown }> {
    return bridgeCall(this.page(label), command, args);
  }

  /** The label the host gave the page's host object. */
  async hostLabel(label: WindowLabel): Promise<string> {
    return hostLabel(this.page(label));
  }

  /** Reads a store key through the host (`get_store`), as a page would. */
  async readStore(key: string, via: WindowLabel = 'main'): Promise<unknown> {
    const r = await this.callHost(via, 'get_store', { key });
    if (!r.ok) throw new Error(`get_store ${key} failed: ${JSON.stringify(r.result)}`);
    return r.result;
  }

  /** Writes a store key through the host (`set_store`). */
  async writeStore(key: string, value: string, via: WindowLabel = 'main'): Promise<void> {
    const r = await this.callHost(via, 'set_store', { key, value });
    if (!r.ok) throw new Error(`set_store ${key} failed: ${JSON.stringify(r.result)}`);
  }

  /** document.visibilityState of a window's page. */
  async visibility(label: WindowLabel): Promise<string> {
    try {
      return await this.page(label).evaluate(() => document.visibilityState);
    } catch (err) {
      // The page is between two documents (a reload); ask again later.
      if (/detached|destroyed/i.test(String(err))) return 'navigating';
      throw err;
    }
  }

  /** Waits until a window's page is "visible" or "hidden". */
  async waitForVisibility(label: WindowLabel, state: 'visible' | 'hidden', timeoutMs = 10_000): Promise<void> {
    await waitFor(`the ${label} window to be ${state}`, async () => (await this.visibility(label)) === state, {
      timeoutMs,
      describe: async () => `it is ${await this.visibility(label)}`,
    });
  }

  /** Saves a PNG of a window's page as output/<name>.png; answers the path. */
  async screenshot(label: WindowLabel, name: string): Promise<string> {
    const file = join(this.outputDir, `${name}.png`);
    await withTimeout(
      `screenshot of ${label}`,
      this.page(label).screenshot({ path: file as `${string}.png`, captureBeyondViewport: false }),
      15_000,
    );
    return file;
  }

  /** The host's output so far (its console log when no log configuration exists). */
  hostOutput(): string {
    return this.children.find((c) => c.name === 'host')?.text() ?? '';
  }

  /** Stops the host and both stand-ins and removes the temporary directory. Safe to call twice. */
  /** Sends SIGTERM to the host alone; its exit code, or null when it is still running after `ms`. */
  async terminateHost(ms = 10_000): Promise<number | null> {
    const host = this.children.find((c) => c.name === 'host');
    if (!host) throw new Error('the host is not running');
    if (this.browser) {
      await this.browser.disconnect().catch(() => undefined);
      this.browser = null;
    }
    return host.terminate(ms);
  }

  async close(): Promise<void> {
    if (this.browser) {
      await this.browser.disconnect().catch((e: Error) => console.warn(`[e2e] disconnect: ${e.message}`));
      this.browser = null;
    }
    // Host first, so it does not see its peers go away.
    const order = [...this.children].reverse();
    for (const c of order) await c.stop();
    this.children = [];
    if (this.impressOffice) {
      await this.impressOffice.close();
      this.impressOffice = null;
    }
    process.removeListener('exit', this.exitHook);
    if (this.workDir) {
      rmSync(this.workDir, { recursive: true, force: true });
      this.workDir = '';
    }
  }
}

function postJson(body: unknown): RequestInit {
  return { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) };
}
