import { describe, expect, it, beforeEach, afterEach } from 'vitest';
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { unzipSync } from 'fflate';
import { PNG } from 'pngjs';
import { start, Client, settle, type Running } from './helpers.js';

let r: Running;
const clients: Client[] = [];
const open = async (greeting?: string) => {
  const c = await Client.open(r.wsUrl, greeting);
  clients.push(c);
  return c;
};
beforeEach(async () => (r = await start()));
afterEach(async () => {
  clients.splice(0).forEach((c) => c.close());
  await r.close();
});

describe('routing by greeting', () => {
  it('sends host commands only to the host and page messages to every page', async () => {
    const host = await open('23');
    const page1 = await open('21');
    const page2 = await open('21');
    const silent = await open();
    await host.waitFor(1);
    expect(host.received).toEqual(['00']);
    await settle(r);

    expect(await r.admin('/send', { to: 'pages', text: '1online_material' })).toMatchObject({ sent: 2 });
    expect(await r.admin('/send', { to: 'host', text: '3' })).toMatchObject({ sent: 1 });
    await page1.waitFor(1);
    await page2.waitFor(1);
    await host.waitFor(2);
    await settle(r);
    expect(page1.received).toEqual(['1online_material']);
    expect(page2.received).toEqual(['1online_material']);
    expect(host.received).toEqual(['00', '3']);
    expect(silent.received).toEqual([]);

    const conns = (await fetch(r.consoleUrl + '/admin/connections').then((x) => x.json())) as { kind: string }[];
    expect(conns.map((c) => c.kind).sort()).toEqual(['host', 'page', 'page', 'unknown']);
  });

  it('does not show on connect when switched off, and keeps a repeated greeting harmless', async () => {
    await r.close();
    r = await start({ showOnConnect: false });
    const host = await open('23');
    host.send('23');
    host.send('21');
    await settle(r);
    expect(host.received).toEqual([]);
    const msgs = (await fetch(r.consoleUrl + '/admin/messages?kind=host').then((x) => x.json())) as any[];
    expect(msgs.map((m) => m.note)).toEqual([
      'greeting: host',
      'repeated greeting',
      'greeting of a page on a host connection: ignored',
    ]);
  });

  it('logs both directions with the connection kind', async () => {
    const page = await open('21');
    page.send('09');
    await r.admin('/send', { to: 'pages', text: 'a2' });
    await page.waitFor(1);
    await settle(r);
    const msgs = (await fetch(r.consoleUrl + '/admin/messages').then((x) => x.json())) as any[];
    expect(msgs.map((m) => [m.dir, m.kind, m.text])).toEqual([
      ['in', 'page', '21'],
      ['in', 'page', '09'],
      ['out', 'page', 'a2'],
    ]);
    expect(r.sim.slide.activations).toBe(1);
  });
});

describe('texts without the leading "0"', () => {
  it.each([
    // sender, text, what the prefixed text would have done
    ['21', '7http://127.0.0.1:9/m.png?width=3&height=2', () => r.sim.slide.images.length],
    ['21', '9', () => r.sim.slide.activations],
    ['23', '41', () => (r.sim.slide.signedIn ? 1 : 0)],
  ])('from a %s connection, %j is refused: not received, and acted on not at all', async (greeting, text, effect) => {
    const c = await open(greeting);
    await settle(r);
    c.send(text);
    await settle(r);
    expect(effect()).toBe(0);
    const get = async (dir: string) =>
      ((await fetch(`${r.consoleUrl}/admin/messages?dir=${dir}`).then((x) => x.json())) as any[]).map((m) => m.text);
    expect(await get('in')).toEqual([greeting]);
    expect(await get('refused')).toEqual([text]);
  });
});

describe('INSERT_IMAGE', () => {
  let files: Server;
  let base: string;
  const png = PNG.sync.write(Object.assign(new PNG({ width: 3, height: 2 }), {}));

  beforeEach(async () => {
    files = createServer((req, res) => {
      if (req.url?.startsWith('/m.png')) {
        res.writeHead(200, { 'Content-Type': 'image/png' });
        res.end(png);
      } else {
        res.writeHead(404);
        res.end();
      }
    });
    await new Promise<void>((resolve) => files.listen(0, '127.0.0.1', resolve));
    base = `http://127.0.0.1:${(files.address() as AddressInfo).port}`;
  });
  afterEach(() => new Promise<void>((resolve) => files.close(() => resolve())));

  it('downloads and shows the picture, then answers the host "a" and "k1"', async () => {
    const host = await open('23');
    const page = await open('21');
    await host.waitFor(1);
    page.send(`07${base}/m.png?width=300&height=200`);
    await host.waitFor(3);
    await settle(r);
    expect(host.received).toEqual(['00', 'a', 'k1']);
    expect(page.received).toEqual([]);
    const [img] = r.sim.slide.images;
    expect(img).toMatchObject({ source: 'address', location: `${base}/m.png`, width: 300, height: 200 });
    const shown = Buffer.from(await (await fetch(`${r.consoleUrl}/media/${img.mediaId}`)).arrayBuffer());
    expect(shown).toEqual(png);
  });

  it.each([
    ['w', 'w'],
    ['s', 's'],
  ])('answers only "%s" when the scenario says so', async (scenario, answer) => {
    expect(await r.admin('/scenario', { download: scenario })).toMatchObject({ download: scenario });
    const host = await open('23');
    const page = await open('21');
    await host.waitFor(1);
    page.send(`07${base}/m.png?width=1&height=1`);
    await host.waitFor(2);
    await settle(r);
    expect(host.received).toEqual(['00', answer]);
    expect(r.sim.slide.images).toEqual([]);
  });

  it('answers nothing when the download fails and shows the failure', async () => {
    const host = await open('23');
    const page = await open('21');
    await host.waitFor(1);
    page.send(`07${base}/missing.png?width=1&height=1`);
    await settle(r);
    expect(host.received).toEqual(['00']);
    expect(r.sim.slide.images[0].error).toContain('404');
  });

  it('refuses an unknown scenario', async () => {
    expect((await r.admin('/scenario', { download: 'x' })).status).toBe(400);
  });
});

describe('answers to the asking page', () => {
  it('GET_SHAPE answers "0" + the path of a PNG it wrote, to that page only', async () => {
    const asking = await open('21');
    const other = await open('21');
    asking.send('00#112233,#445566');
    asking.send('01');
    const [answer] = await asking.waitFor(1);
    await settle(r);
    expect(other.received).toEqual([]);
    expect(answer.startsWith('0')).toBe(true);
    const img = PNG.sync.read(readFileSync(answer.slice(1)));
    expect(img.width).toBeGreaterThan(0);
    expect(r.sim.slide.theme).toEqual(['#112233', '#445566']);
  });

  it('GET_SLIDE answers "0" + a .pptx path + "!" + a PNG path', async () => {
    const page = await open('21');
    page.send('0f');
    const [answer] = await page.waitFor(1);
    const [pptx, pngPath] = answer.slice(1).split('!');
    expect(pptx).toMatch(/\.pptx$/);
    expect(pngPath).toMatch(/\.png$/);
    const zip = unzipSync(new Uint8Array(readFileSync(pptx)));
    expect(Object.keys(zip)).toContain('ppt/slides/slide1.xml');
    expect(Buffer.from(zip['ppt/media/image1.png'])).toEqual(readFileSync(pngPath));
  });

  it('reports the outcome of a smart selection to the pages', async () => {
    const page = await open('21');
    page.send('03000010000');
    await page.waitFor(1);
    page.send('031');
    await page.waitFor(2);
    expect(page.received).toEqual(['22', '21']);
    expect(r.sim.slide.selection?.words).toBe('invert the selection');
  });
});

describe('virtual slide', () => {
  it('inserts a local image file named by "0h"', async () => {
    const dir = mkdtempSync(join(tmpdir(), 'sim-test-'));
    try {
      const file = join(dir, 'saved.png');
      writeFileSync(file, PNG.sync.write(new PNG({ width: 2, height: 2 })));
      const page = await open('21');
      page.send('0h' + file);
      page.send('0h' + join(dir, 'notes.txt'));
      await settle(r);
      const [ok, refused] = r.sim.slide.images;
      expect(ok).toMatchObject({ source: 'file', location: file });
      expect(ok.mediaId).not.toBeNull();
      expect(refused.error).toBe('not an image file');
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });

  it('records sign-in reports, settings and store answers', async () => {
    const host = await open('23');
    const page = await open('21');
    await host.waitFor(1);
    page.send('041');
    page.send('0b101011');
    page.send('0c0');
    page.send('0d1111111');
    await r.admin('/send', { to: 'host', text: '6token' });
    await host.waitFor(2);
    host.send('0abc123');
    host.send('040');
    await settle(r);
    const s = r.sim.slide;
    expect(s.signedIn).toBe(false);
    expect(s.lastStoreAnswer).toEqual({ key: 'token', value: 'abc123' });
    expect(s.tools?.raw).toBe('101011');
    expect(s.language).toBe('English');
    expect(s.quickTools?.words).toContain('TBL: shown');
  });

  it('serves the console page with its buttons', async () => {
    const html = await (await fetch(r.consoleUrl + '/')).text();
    for (const t of ["'show main', '00'", "'sign out', '4'", "['1', '4']", 'catalog', "'22'"])
      expect(html).toContain(t);
    expect((await r.admin('/reset', {})).ok).toBe(true);
  });
});
