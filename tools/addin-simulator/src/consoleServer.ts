// The console: a page for people and an admin API for tests, on one loopback
// HTTP port.
import { createServer, type IncomingMessage, type Server, type ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';
import type { Config } from './config.js';
import type { AddinSimulator, Scenario } from './simulator.js';
import { consolePage } from './consolePage.js';

function json(res: ServerResponse, status: number, value: unknown): void {
  res.writeHead(status, { 'Content-Type': 'application/json; charset=utf-8', 'Cache-Control': 'no-store' });
  res.end(JSON.stringify(value));
}

async function body(req: IncomingMessage): Promise<Record<string, unknown>> {
  const chunks: Buffer[] = [];
  let size = 0;
  for await (const c of req) {
    size += (c as Buffer).length;
    if (size > 1024 * 1024) throw new Error('request body too large');
    chunks.push(c as Buffer);
  }
  const text = Buffer.concat(chunks).toString('utf8');
  if (!text) return {};
  const v = JSON.parse(text);
  if (!v || typeof v !== 'object' || Array.isArray(v)) throw new Error('JSON object expected');
  return v as Record<string, unknown>;
}

export class ConsoleServer {
  private server: Server | null = null;

  constructor(
    private readonly config: Config,
    private readonly sim: AddinSimulator,
  ) {}

  async listen(): Promise<number> {
    const server = createServer((req, res) => {
      this.handle(req, res).catch((e: unknown) => {
        process.stderr.write(`[addin-simulator] console request failed: ${(e as Error).message}\n`);
        if (!res.headersSent) json(res, 400, { error: (e as Error).message });
        else res.end();
      });
    });
    this.server = server;
    await new Promise<void>((resolve, reject) => {
      server.once('error', reject);
      server.listen(this.config.consolePort, this.config.host, () => resolve());
    });
    return (server.address() as AddressInfo).port;
  }

  async close(): Promise<void> {
    const s = this.server;
    this.server = null;
    if (!s) return;
    s.closeAllConnections();
    await new Promise<void>((resolve) => s.close(() => resolve()));
  }

  private async handle(req: IncomingMessage, res: ServerResponse): Promise<void> {
    const url = new URL(req.url ?? '/', 'http://console');
    const sim = this.sim;
    const a = this.config.adminBase;
    const route = `${req.method} ${url.pathname}`;

    if (route === 'GET /') {
      res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
      res.end(consolePage(a));
      return;
    }
    const media = /^\/media\/(\d+)$/.exec(url.pathname);
    if (req.method === 'GET' && media) {
      const m = sim.media.get(Number(media[1]));
      if (!m) return json(res, 404, { error: 'no such picture' });
      res.writeHead(200, { 'Content-Type': m.type });
      res.end(m.bytes);
      return;
    }
    switch (route) {
      case `GET ${a}/messages`: {
        const since = Number(url.searchParams.get('since') ?? 0);
        const kind = url.searchParams.get('kind');
        const dir = url.searchParams.get('dir');
        return json(
          res,
          200,
          sim.messages.filter((m) => m.seq > since && (!kind || m.kind === kind) && (!dir || m.dir === dir)),
        );
      }
      case `GET ${a}/state`: {
        const since = Number(url.searchParams.get('since') ?? 0);
        return json(res, 200, {
          connections: sim.connections(),
          scenario: sim.scenario,
          slide: sim.slide,
          messages: sim.messages.filter((m) => m.seq > since),
        });
      }
      case `GET ${a}/slide`:
        return json(res, 200, sim.slide);
      case `GET ${a}/connections`:
        return json(res, 200, sim.connections());
      case `POST ${a}/send`: {
        const b = await body(req);
        const text = typeof b.text === 'string' ? b.text : null;
        if (text === null) return json(res, 400, { error: 'text must be a string' });
        if (b.to === 'host') {
          const sent = text.startsWith('6') ? sim.askStore(text.slice(1)) : sim.sendToHost(text);
          return json(res, 200, { sent });
        }
        if (b.to === 'pages') return json(res, 200, { sent: sim.sendToPages(text) });
        return json(res, 400, { error: 'to must be "host" or "pages"' });
      }
      case `GET ${a}/scenario`:
        return json(res, 200, { download: sim.scenario });
      case `POST ${a}/scenario`: {
        const d = (await body(req)).download;
        if (d !== 'a' && d !== 'w' && d !== 's') return json(res, 400, { error: 'download must be "a", "w" or "s"' });
        sim.scenario = d as Scenario;
        return json(res, 200, { download: sim.scenario });
      }
      case `POST ${a}/idle`:
        await sim.idle();
        return json(res, 200, { idle: true });
      case `POST ${a}/reset`:
        sim.reset();
        return json(res, 200, { ok: true });
      default:
        return json(res, 404, { error: `no route ${route}` });
    }
  }
}
