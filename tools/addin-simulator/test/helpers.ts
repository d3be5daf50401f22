// Starts a simulator on free loopback ports and connects test clients to it.
import { WebSocket } from 'ws';
import { AddinSimulator } from '../src/simulator.js';
import { ConsoleServer } from '../src/consoleServer.js';
import type { Config } from '../src/config.js';

export interface Running {
  sim: AddinSimulator;
  wsUrl: string;
  admin: (path: string, body?: unknown) => Promise<any>;
  consoleUrl: string;
  close: () => Promise<void>;
}

export async function start(overrides: Partial<Config> = {}): Promise<Running> {
  const config: Config = {
    host: '127.0.0.1',
    wsPort: 0,
    consolePort: 0,
    adminBase: '/admin',
    workDir: '',
    showOnConnect: true,
    verbose: false,
    ...overrides,
  };
  const sim = new AddinSimulator(config);
  const wsPort = await sim.listen();
  const cons = new ConsoleServer(config, sim);
  const consolePort = await cons.listen();
  const consoleUrl = `http://127.0.0.1:${consolePort}`;
  return {
    sim,
    wsUrl: `ws://127.0.0.1:${wsPort}`,
    consoleUrl,
    admin: async (path, body) => {
      const res = await fetch(
        consoleUrl + '/admin' + path,
        body === undefined
          ? {}
          : { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) },
      );
      return { status: res.status, ...(await res.json()) };
    },
    close: async () => {
      await cons.close();
      await sim.close();
    },
  };
}

export class Client {
  received: string[] = [];
  private waiters: (() => void)[] = [];

  private constructor(readonly ws: WebSocket) {
    ws.on('message', (d) => {
      this.received.push(d.toString());
      this.waiters.splice(0).forEach((w) => w());
    });
  }

  static async open(url: string, greeting?: string, origin?: string): Promise<Client> {
    const ws = new WebSocket(url, origin ? { origin } : {});
    await new Promise((resolve, reject) => {
      ws.once('open', resolve);
      ws.once('error', reject);
    });
    const c = new Client(ws);
    if (greeting) c.send(greeting);
    return c;
  }

  send(text: string): void {
    this.ws.send(text);
  }

  /** Waits until `n` messages have arrived (5 s at most). */
  async waitFor(n: number): Promise<string[]> {
    const deadline = Date.now() + 5000;
    while (this.received.length < n) {
      if (Date.now() > deadline) throw new Error(`expected ${n} messages, got ${JSON.stringify(this.received)}`);
      await new Promise<void>((resolve) => {
        this.waiters.push(resolve);
        setTimeout(resolve, 100);
      });
    }
    return this.received;
  }

  close(): void {
    this.ws.close();
  }
}

/** Lets already sent frames arrive before checking that nothing else came. */
export async function settle(r: Running): Promise<void> {
  await new Promise((resolve) => setTimeout(resolve, 50));
  await r.sim.idle();
  await new Promise((resolve) => setTimeout(resolve, 50));
}
