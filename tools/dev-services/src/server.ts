// One HTTP server that mounts every stand-in service under its base path and
// records what it receives, with injectable faults for tests.
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { type Config } from './config.js';
import { BadRequest, envelope, readBody, Router, sendEmpty, sendJson, setCors, type Ctx } from './http.js';
import { AccountService } from './account/service.js';
import { MaterialService } from './material/service.js';
import { PaletteService } from './palette.js';
import { SupportService } from './support.js';
import { siteRouter, echoRouter } from './site.js';
import { Archives } from './archives.js';
import { adminRouter } from './admin.js';

export const BODY_LIMIT = 40 * 1024 * 1024;
const RECORDED_BODY_LIMIT = 256 * 1024;

export interface ReceivedRequest {
  seq: number;
  time: string;
  service: string;
  method: string;
  path: string;
  query: Record<string, string>;
  headers: Record<string, string>;
  /** Text body (cut at 256 KiB), or a note of its size for binary bodies. */
  body: string;
}

export interface InjectRule {
  id: number;
  method?: string;
  /** Full request path; a trailing "*" matches every path with that prefix. */
  path: string;
  status?: number;
  delayMs?: number;
  /** Raw reply body (sent with the injected status, default 200). */
  body?: string;
  /** Reply with a truncated, unparsable JSON body. */
  malformed?: boolean;
  /** How many requests the rule applies to; absent = until removed. */
  times?: number;
  /**
   * Keep the reply back until `release()` (the admin API's POST /release):
   * a test acts while the request waits. After the release the rule's other
   * fields apply, or the service answers as usual.
   */
  hold?: boolean;
}

/** A request held by a rule, waiting for its release. */
export interface HeldRequest {
  rule: number;
  method: string;
  path: string;
  release: () => void;
}

export class Logger {
  constructor(private readonly verbose: boolean) {}
  info(line: string): void {
    if (this.verbose) process.stdout.write(line + '\n');
  }
  /** Lines a developer needs even in quiet mode (verification codes, fixture problems). */
  notice(line: string): void {
    process.stdout.write(line + '\n');
  }
  error(line: string): void {
    process.stderr.write(line + '\n');
  }
}

interface Mount {
  name: string;
  base: string;
  router: Router;
}

export class DevServices {
  readonly log: Logger;
  readonly account: AccountService;
  readonly material: MaterialService;
  readonly palette: PaletteService;
  readonly support: SupportService;
  readonly archives: Archives;
  received: ReceivedRequest[] = [];
  rules: InjectRule[] = [];
  held: HeldRequest[] = [];
  private seq = 0;
  private ruleSeq = 0;
  private mounts: Mount[];
  private server: Server | null = null;

  constructor(readonly config: Config) {
    this.log = new Logger(config.verbose);
    this.account = new AccountService(config, this.log);
    this.material = new MaterialService(config, this.log, this.account);
    this.palette = new PaletteService();
    this.support = new SupportService(this.log);
    this.archives = new Archives(config, this.log);
    const b = config.bases;
    // Longer bases first so that nested base paths resolve to the deepest one.
    this.mounts = [
      { name: 'admin', base: b.admin, router: adminRouter(this) },
      { name: 'account', base: b.account, router: this.account.router },
      { name: 'material', base: b.material, router: this.material.router },
      { name: 'palette', base: b.palette, router: this.palette.router },
      { name: 'support', base: b.support, router: this.support.router },
      { name: 'site', base: b.site, router: siteRouter(config) },
      { name: 'echo', base: b.echo, router: echoRouter() },
      { name: 'archives', base: b.archives, router: this.archives.router },
    ].sort((x, y) => y.base.length - x.base.length);
  }

  reset(): void {
    this.release();
    this.received = [];
    this.rules = [];
    this.account.reset();
    this.material.reset();
    this.support.reset();
  }

  /** Lets the held requests go on (those of one rule, or all); answers how many. */
  release(rule?: number): number {
    const going = this.held.filter((x) => rule === undefined || x.rule === rule);
    this.held = this.held.filter((x) => !going.includes(x));
    for (const x of going) x.release();
    return going.length;
  }

  addRule(rule: Omit<InjectRule, 'id'>): InjectRule {
    const r = { ...rule, id: ++this.ruleSeq };
    this.rules.push(r);
    return r;
  }

  async listen(): Promise<number> {
    // Built ahead of the first request, which awaits the same promise (and answers its failure).
    this.archives
      .prepare()
      .catch((e: unknown) => this.log.error(`[dev-services] preparing the archives failed: ${String(e)}`));
    this.server = createServer((req, res) => {
      this.handle(req, res).catch((e: unknown) => {
        this.log.error(`[dev-services] unhandled error: ${(e as Error).stack ?? e}`);
        if (!res.headersSent) sendJson(res, 500, envelope(500, 'Internal server error.'));
        else res.end();
      });
    });
    await new Promise<void>((resolve, reject) => {
      this.server!.once('error', reject);
      this.server!.listen(this.config.port, this.config.host, () => resolve());
    });
    return (this.server.address() as AddressInfo).port;
  }

  async close(): Promise<void> {
    const s = this.server;
    if (!s) return;
    this.release();
    this.server = null;
    s.closeAllConnections();
    await new Promise<void>((resolve) => s.close(() => resolve()));
    await this.archives.settle();
  }

  private findMount(pathname: string): { mount: Mount; rest: string } | null {
    for (const m of this.mounts) {
      if (m.base === '' || pathname === m.base || pathname.startsWith(m.base + '/')) {
        const rest = pathname.slice(m.base.length) || '/';
        return { mount: m, rest };
      }
    }
    return null;
  }

  private async handle(
    req: import('node:http').IncomingMessage,
    res: import('node:http').ServerResponse,
  ): Promise<void> {
    setCors(res);
    if (req.method === 'OPTIONS') return sendEmpty(res, 204);
    const origin = `http://${req.headers.host ?? `${this.config.host}:${this.config.port}`}`;
    const url = new URL(req.url ?? '/', origin);
    const found = this.findMount(url.pathname);
    let body: Buffer;
    try {
      body = await readBody(req, BODY_LIMIT);
    } catch (e) {
      if (e instanceof BadRequest) return sendJson(res, e.status, envelope(e.code, e.message));
      throw e;
    }
    const service = found?.mount.name ?? 'none';
    if (service !== 'admin') this.record(service, req, url, body);
    this.log.info(`[${service}] ${req.method} ${url.pathname}${url.search}`);

    if (service !== 'admin' && (await this.applyRule(req.method ?? 'GET', url.pathname, res))) return;
    if (!found) return sendJson(res, 404, envelope(404, 'Not found.'));
    const ctx: Omit<Ctx, 'params'> = {
      req,
      res,
      url,
      path: found.rest,
      body,
      origin,
      base: origin + found.mount.base,
    };
    try {
      const matched = await found.mount.router.dispatch(ctx);
      if (!matched) sendJson(res, 404, envelope(404, 'Not found.'));
    } catch (e) {
      if (e instanceof BadRequest) {
        if (!res.headersSent) sendJson(res, e.status, envelope(e.code, e.message));
        return;
      }
      throw e;
    }
  }

  private record(service: string, req: import('node:http').IncomingMessage, url: URL, body: Buffer): void {
    const type = String(req.headers['content-type'] ?? '');
    const textual = body.length === 0 || /json|text|x-www-form-urlencoded/.test(type) || type === '';
    const headers: Record<string, string> = {};
    for (const [k, v] of Object.entries(req.headers)) headers[k] = Array.isArray(v) ? v.join(', ') : String(v ?? '');
    this.received.push({
      seq: ++this.seq,
      time: new Date().toISOString(),
      service,
      method: req.method ?? 'GET',
      path: url.pathname,
      query: Object.fromEntries(url.searchParams),
      headers,
      body: textual ? body.subarray(0, RECORDED_BODY_LIMIT).toString('utf8') : `<${body.length} bytes ${type}>`,
    });
    if (this.received.length > 5000) this.received.splice(0, this.received.length - 5000);
  }

  /** Applies the first matching rule; true when it produced the reply itself. */
  private async applyRule(method: string, pathname: string, res: import('node:http').ServerResponse): Promise<boolean> {
    const rule = this.rules.find(
      (r) =>
        (!r.method || r.method.toUpperCase() === method.toUpperCase()) &&
        (r.path.endsWith('*') ? pathname.startsWith(r.path.slice(0, -1)) : pathname === r.path),
    );
    if (!rule) return false;
    if (rule.times !== undefined && --rule.times <= 0) this.rules = this.rules.filter((r) => r !== rule);
    if (rule.hold) {
      await new Promise<void>((release) => this.held.push({ rule: rule.id, method, path: pathname, release }));
    }
    if (rule.delayMs) await new Promise((r) => setTimeout(r, rule.delayMs));
    if (rule.malformed) {
      res.writeHead(rule.status ?? 200, { 'Content-Type': 'application/json' });
      res.end('{"code": 0, "message": "ok", "data": {"result": ');
      return true;
    }
    if (rule.body !== undefined) {
      res.writeHead(rule.status ?? 200, { 'Content-Type': 'application/json' });
      res.end(rule.body);
      return true;
    }
    if (rule.status !== undefined) {
      sendJson(res, rule.status, envelope(rule.status, `Injected status ${rule.status}`));
      return true;
    }
    return false;
  }
}
