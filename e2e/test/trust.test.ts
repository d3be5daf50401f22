// What a page that turned hostile can still reach in the real host, and what
// it cannot: the update package between its check and the installer, the
// add-in's pictures beyond the one it just answered with, addresses other
// than the program's own services, and the network behind the host's back.

import assert from 'node:assert/strict';
import { generateKeyPairSync, randomBytes, sign } from 'node:crypto';
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer, type IncomingMessage, type Server } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { Harness } from '../src/harness.js';
import { pressInDialog } from '../src/saveDialog.js';
import { waitFor } from '../src/wait.js';

const PACKAGE = 'lumora_9.9.9_amd64.deb';
const PNG = Buffer.from('89504e470d0a1a0a0000000d49484452', 'hex');

/** A minisign key of the test's own: the public-key setting and a signer. */
function minisignKey(): { setting: string; signFile: (bytes: Buffer, trusted: string) => string } {
  const { publicKey, privateKey } = generateKeyPairSync('ed25519');
  const raw = publicKey.export({ format: 'der', type: 'spki' }).subarray(-32);
  const id = randomBytes(8);
  const keyFile = `untrusted comment: e2e key\n${Buffer.concat([Buffer.from('Ed'), id, raw]).toString('base64')}\n`;
  return {
    setting: Buffer.from(keyFile).toString('base64'),
    signFile: (bytes, trusted) => {
      const sig = sign(null, bytes, privateKey);
      const global = sign(null, Buffer.concat([sig, Buffer.from(trusted)]), privateKey);
      return (
        `untrusted comment: signature from e2e key\n${Buffer.concat([Buffer.from('Ed'), id, sig]).toString('base64')}\n` +
        `trusted comment: ${trusted}\n${global.toString('base64')}\n`
      );
    },
  };
}

/** A server of the test's own on loopback: fixed bodies by path, and a record of every request. */
function startServer(
  routes: () => Record<string, Buffer>,
  seen: string[],
): Promise<{ server: Server; origin: string }> {
  const server = createServer((req: IncomingMessage, res) => {
    seen.push(req.url ?? '');
    const body = routes()[req.url ?? ''];
    if (!body) {
      res.writeHead(404).end('no');
      return;
    }
    res.writeHead(200, { 'Content-Length': body.length }).end(body);
  });
  return new Promise((resolve) =>
    server.listen(0, '127.0.0.1', () => {
      const a = server.address();
      resolve({ server, origin: `http://127.0.0.1:${typeof a === 'object' && a ? a.port : 0}` });
    }),
  );
}

let h: Harness;
let updates: Server;
let outside: Server;
let outsideOrigin = '';
const updateRequests: string[] = [];
const outsideRequests: string[] = [];
let testDir = '';
let installed = '';
const signedPackage = Buffer.concat([Buffer.from('!<arch>\ndebian-binary   '), randomBytes(64 * 1024)]);

describe('what a hostile page can reach', () => {
  before(async () => {
    testDir = mkdtempSync(join(tmpdir(), 'lumora-e2e-trust-'));
    installed = join(testDir, 'installed.deb');
    // The system's file handler for the package: it reads what the host
    // hands it, as an installer would, a moment later.
    mkdirSync(join(testDir, 'bin'));
    const opener = join(testDir, 'bin', 'xdg-open');
    writeFileSync(opener, `#!/bin/sh\nsleep 0.3\nexec cp "\${1#file://}" "${installed}"\n`);
    chmodSync(opener, 0o755);

    const key = minisignKey();
    let manifest = '';
    const up = await startServer(
      () => ({ '/latest.json': Buffer.from(manifest), [`/dl/${PACKAGE}`]: signedPackage }),
      updateRequests,
    );
    updates = up.server;
    const signature = key.signFile(signedPackage, `file:${PACKAGE} version:9.9.9`);
    manifest = JSON.stringify({
      version: '9.9.9',
      notes: '',
      pub_date: '2026-12-01T00:00:00Z',
      platforms: {
        'linux-x86_64': { url: `${up.origin}/dl/${PACKAGE}`, signature: Buffer.from(signature).toString('base64') },
      },
    });

    const out = await startServer(() => ({ '/pixel.png': PNG }), outsideRequests);
    outside = out.server;
    outsideOrigin = out.origin;

    h = await Harness.start({
      hostEnv: {
        LUMORA_UPDATE_ENDPOINT: `${up.origin}/latest.json`,
        LUMORA_UPDATE_PUBKEY: key.setting,
        PATH: `${join(testDir, 'bin')}:${process.env.PATH ?? ''}`,
      },
    });
  });

  after(async () => {
    await h?.close();
    updates?.close();
    outside?.close();
    if (testDir) rmSync(testDir, { recursive: true, force: true });
  });

  it('a page rewriting the update download while it is installed changes nothing that is installed', async () => {
    const page = h.page('main');
    const cacheFolder = join(h.hostDir, 'cache', 'LUMORA');
    const targets = [
      join(cacheFolder, 'updates', PACKAGE), // where downloads used to go: the pages' cache folder
      join(h.hostDir, 'lumora_private', 'updates', PACKAGE),
      join(h.hostDir, 'lumora_private', 'updates'),
    ];
    await h.callHost('main', 'fs.createDir', { path: join(cacheFolder, 'updates'), recursive: true });
    // The page writes its own bytes at every place it can think of, over and
    // over, from before the user says yes until the installer has read.
    await h.callHost('main', 'get_window_id');
    await page.evaluate(
      (paths: string[], evil: string) => {
        type T = {
          host: { call(id: number, n: string, a: string): void };
          waiting: Map<number, (ok: boolean, r: string) => void>;
          nextId: number;
        };
        const w = window as unknown as {
          __e2eBridge: Promise<T>;
          e2eAttack?: Record<string, { ok: number; refused: number }>;
          e2eStop?: boolean;
        };
        const tally: Record<string, { ok: number; refused: number }> = {};
        w.e2eAttack = tally;
        for (const p of paths) tally[p] = { ok: 0, refused: 0 };
        // Each path is written again as soon as the host answered the last
        // write (answers are not slowed down in a hidden window, timers are).
        // No named functions in here: the test's compiler would add a helper the page lacks.
        const loop: { again?: (p: string) => void } = {};
        void w.__e2eBridge.then((t) => {
          loop.again = (p: string) => {
            if (w.e2eStop) return;
            const id = t.nextId--;
            t.waiting.set(id, (ok) => {
              const entry = tally[p]!;
              if (ok) entry.ok++;
              else entry.refused++;
              loop.again!(p);
            });
            t.host.call(id, 'fs.writeFile', JSON.stringify({ path: p, base64: evil }));
          };
          for (const p of paths) loop.again(p);
        });
      },
      targets,
      Buffer.from('evil package from a page').toString('base64'),
    );

    await waitFor('the page to be writing', async () =>
      page.evaluate(() => {
        const t = (window as unknown as { e2eAttack: Record<string, { ok: number; refused: number }> }).e2eAttack;
        return Object.values(t).every((e) => e.ok + e.refused > 0);
      }),
    );
    await pressInDialog('LUMORA 更新', 'Return', 30_000);
    await waitFor('the system handler to have read the package', async () => existsSync(installed), {
      timeoutMs: 30_000,
    });
    await new Promise((r) => setTimeout(r, 300));
    const tally = await page.evaluate(() => {
      const w = window as unknown as { e2eAttack: Record<string, { ok: number; refused: number }>; e2eStop?: boolean };
      w.e2eStop = true;
      return w.e2eAttack;
    });

    assert.ok(updateRequests.includes(`/dl/${PACKAGE}`), 'the package was downloaded');
    assert.ok(readFileSync(installed).equals(signedPackage), 'what was installed is the signed package');
    for (const p of targets.slice(1)) {
      assert.equal(tally[p]?.ok, 0, `${p}: ${JSON.stringify(tally)}`);
      assert.ok((tally[p]?.refused ?? 0) > 0, `${p} was tried`);
    }
    assert.ok((tally[targets[0]!]?.ok ?? 0) > 0, 'the page did write into its cache folder meanwhile');
    assert.match(
      h.hostOutput(),
      /updater: .*lumora_private\/updates\/update-[^/]+\/lumora_9\.9\.9_amd64\.deb handed to the system/,
    );
  });

  it("a page reads the add-in's fresh answer once, and no other picture", async () => {
    const elsewhere = join(h.hostDir, 'Pictures', 'passport-scan.png');
    mkdirSync(join(h.hostDir, 'Pictures'), { recursive: true });
    writeFileSync(elsewhere, PNG);
    const refusedElsewhere = await h.callHost('main', 'fs.readFile', { path: elsewhere });
    assert.equal(refusedElsewhere.ok, false, JSON.stringify(refusedElsewhere.result));

    // The page asks the add-in for the selected shape's picture on its own connection.
    const answer = await h.page('main').evaluate(
      (port: number) =>
        new Promise<string>((resolve, reject) => {
          const ws = new WebSocket(`ws://127.0.0.1:${port}`);
          const timer = setTimeout(() => reject(new Error('no shape picture from the add-in')), 10_000);
          ws.onopen = () => {
            ws.send('21');
            ws.send('01');
          };
          ws.onmessage = (m) => {
            const text = String(m.data);
            const at = text.indexOf('/');
            if (at >= 0 && text.endsWith('.png')) {
              clearTimeout(timer);
              ws.close();
              resolve(text.slice(at));
            }
          };
        }),
      h.addinPort,
    );
    assert.ok(answer.startsWith(h.addinExportDir + '/'), answer);
    const first = await h.callHost('main', 'fs.readFile', { path: answer });
    assert.equal(first.ok, true, JSON.stringify(first.result));
    assert.ok(Buffer.from(String(first.result), 'base64').subarray(0, 8).equals(PNG.subarray(0, 8)));
    const again = await h.callHost('main', 'fs.readFile', { path: answer });
    assert.equal(again.ok, false, 'the same answer read a second time');
    assert.match(String(again.result), /refused/);
  });

  it("http.fetch reaches the program's services and nothing else, with no forged header", async () => {
    const service = await h.callHost('main', 'http.fetch', {
      url: `${h.servicesUrl}/echo`,
      method: 'GET',
      headers: {},
      responseType: 'text',
    });
    assert.equal(service.ok, true, JSON.stringify(service.result));

    for (const url of [`${outsideOrigin}/pixel.png`, 'http://10.0.0.7/admin', 'http://localhost:9/']) {
      const r = await h.callHost('main', 'http.fetch', { url, method: 'GET', headers: {}, responseType: 'text' });
      assert.equal(r.ok, false, url);
      assert.match(String(r.result), /^url not allowed/, url);
    }
    const forged = await h.callHost('main', 'http.fetch', {
      url: `${h.servicesUrl}/echo`,
      method: 'GET',
      headers: { Origin: 'https://evil.example' },
      responseType: 'text',
    });
    assert.equal(forged.ok, false);
    assert.match(String(forged.result), /header `Origin` is not allowed/);
    assert.deepEqual(outsideRequests, [], 'the outside server was never asked');
  });

  it('the page itself can send nothing out: no fetch, beacon, socket or picture to another address', async () => {
    const page = h.page('main');
    const tried = await page.evaluate(async (origin: string) => {
      const results: Record<string, string> = {};
      try {
        await fetch(`${origin}/fetch?token=secret`);
        results.fetch = 'sent';
      } catch {
        results.fetch = 'blocked';
      }
      try {
        // Queued or not, it must never arrive (checked at the server below).
        navigator.sendBeacon(`${origin}/beacon`, 'token=secret');
      } catch {
        // refused outright: as good
      }
      results.image = await new Promise<string>((resolve) => {
        const img = new Image();
        img.onload = () => resolve('loaded');
        img.onerror = () => resolve('blocked');
        img.src = `${origin}/pixel.png?token=secret`;
      });
      results.socket = await new Promise<string>((resolve) => {
        try {
          const ws = new WebSocket(origin.replace('http:', 'ws:') + '/socket');
          ws.onopen = () => resolve('open');
          ws.onerror = () => resolve('blocked');
        } catch {
          resolve('blocked');
        }
      });
      return results;
    }, outsideOrigin);
    assert.deepEqual(tried, { fetch: 'blocked', image: 'blocked', socket: 'blocked' });

    // Pictures of the material service still show.
    const material = await page.evaluate(
      (url: string) =>
        new Promise<string>((resolve) => {
          const img = new Image();
          img.onload = () => resolve('loaded');
          img.onerror = () => resolve('blocked');
          img.src = url;
        }),
      `${h.servicesUrl}/material/media/mtl/10001/preview.svg`,
    );
    assert.equal(material, 'loaded');
    await new Promise((r) => setTimeout(r, 500));
    assert.deepEqual(outsideRequests, [], 'the outside server was never asked');
  });
});
