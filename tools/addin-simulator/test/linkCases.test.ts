// The link cases the simulator and the Impress extension must both pass
// (cases/link-cases.json); the extension runs the same table in
// addins/impress/tests/test_link_cases.py.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { unzipSync } from 'fflate';
import { PNG } from 'pngjs';
import { start, Client, settle, type Running } from './helpers.js';

type Matcher = string | { re: string; files?: Record<string, 'png' | 'pptx'> };
interface Case {
  name: string;
  given?: string;
  clients: string[];
  steps: { from: string; send: string }[];
  origins?: Record<string, string>;
  refused?: string[];
  settle?: boolean;
  expect?: Record<string, Matcher[]>;
  never?: Record<string, Matcher[]>;
}

const table = JSON.parse(readFileSync(join(__dirname, '..', 'cases', 'link-cases.json'), 'utf8')) as { cases: Case[] };

/** Whether a file holds what its kind says: a PNG, or a presentation package with exactly one slide. */
function fileIs(path: string, kind: 'png' | 'pptx'): boolean {
  if (!existsSync(path)) return false;
  const bytes = readFileSync(path);
  if (kind === 'png') return PNG.sync.read(bytes).width > 0;
  const names = Object.keys(unzipSync(new Uint8Array(bytes)));
  return (
    names.includes('ppt/presentation.xml') && names.filter((n) => /^ppt\/slides\/slide\d+\.xml$/.test(n)).length === 1
  );
}

function matches(text: string, m: Matcher): boolean {
  if (typeof m === 'string') return text === m;
  const found = new RegExp(m.re, 's').exec(text);
  if (!found) return false;
  return Object.entries(m.files ?? {}).every(([group, kind]) => fileIs(found[Number(group)], kind));
}

/** Whether the matchers arrive in order within the received texts. */
function inOrder(received: string[], wanted: Matcher[]): boolean {
  let i = 0;
  for (const text of received) if (i < wanted.length && matches(text, wanted[i])) i++;
  return i === wanted.length;
}

let pictures: Server;
let picturesBase = '';
beforeAll(async () => {
  pictures = createServer((req, res) => {
    const m = /^\/pic\/(\d+)x(\d+)\.png/.exec(req.url ?? '');
    if (!m) return void res.writeHead(404).end();
    const png = new PNG({ width: Number(m[1]), height: Number(m[2]) });
    res.writeHead(200, { 'Content-Type': 'image/png' }).end(PNG.sync.write(png));
  });
  await new Promise<void>((resolve) => pictures.listen(0, '127.0.0.1', resolve));
  picturesBase = `http://127.0.0.1:${(pictures.address() as AddressInfo).port}`;
});
afterAll(() => new Promise<void>((resolve) => pictures.close(() => resolve())));

let r: Running;
const open: Client[] = [];
beforeEach(async () => (r = await start({ showOnConnect: false })));
afterEach(async () => {
  open.splice(0).forEach((c) => c.close());
  await r.close();
});

describe('link cases shared with the Impress extension', () => {
  it.each(table.cases.map((c) => [c.name, c] as const))('%s', async (_name, c) => {
    const clients: Record<string, Client> = {};
    for (const name of c.clients) {
      const opening = Client.open(r.wsUrl, name === 'host' ? '23' : '21', c.origins?.[name]);
      if (c.refused?.includes(name)) {
        await expect(opening, `${name} is refused`).rejects.toThrow();
        continue;
      }
      clients[name] = await opening;
      open.push(clients[name]);
    }
    await settle(r);
    for (const step of c.steps) clients[step.from].send(step.send.replace('{pictures}', picturesBase));
    const deadline = Date.now() + 5000;
    const done = () => Object.entries(c.expect ?? {}).every(([who, wanted]) => inOrder(clients[who].received, wanted));
    while (!done() && Date.now() < deadline) await new Promise((resolve) => setTimeout(resolve, 50));
    await settle(r);
    for (const [who, wanted] of Object.entries(c.expect ?? {})) {
      expect(inOrder(clients[who].received, wanted), `${who} got ${JSON.stringify(clients[who].received)}`).toBe(true);
    }
    for (const [who, banned] of Object.entries(c.never ?? {})) {
      const bad = clients[who].received.filter((t) => banned.some((m) => matches(t, m)));
      expect(bad, `${who} must not get these`).toEqual([]);
    }
  });
});
