// Starts a fresh set of stand-in services on a free loopback port.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { testConfig, type Config } from '../src/config.js';
import { DevServices } from '../src/server.js';

export interface Running {
  services: DevServices;
  origin: string;
  url: (service: keyof Config['bases'], path: string) => string;
  close: () => Promise<void>;
}

export async function start(overrides: Partial<Config> = {}): Promise<Running> {
  const fixturesDir = mkdtempSync(join(tmpdir(), 'dev-services-test-'));
  const config = testConfig({ fixturesDir, ...overrides });
  const services = new DevServices(config);
  const port = await services.listen();
  const origin = `http://127.0.0.1:${port}`;
  return {
    services,
    origin,
    url: (service, path) => origin + config.bases[service] + path,
    close: async () => {
      await services.close();
      rmSync(fixturesDir, { recursive: true, force: true });
    },
  };
}

export async function json(res: Response): Promise<any> {
  const text = await res.text();
  try {
    return JSON.parse(text);
  } catch {
    throw new Error(`not JSON (status ${res.status}): ${text.slice(0, 200)}`);
  }
}

export function post(url: string, body: unknown, headers: Record<string, string> = {}): Promise<Response> {
  return fetch(url, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', ...headers },
    body: JSON.stringify(body),
  });
}
