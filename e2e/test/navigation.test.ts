// Our windows stay on our pages, and outside pages get nothing of the host:
// a page told to go to an outside address stays where it is; a window opened
// on an outside address (the QR sign-in kind) has no channel to the host,
// hears none of its events and cannot come to our pages.

import assert from 'node:assert/strict';
import { createServer, type Server } from 'node:http';
import { after, before, describe, it } from 'node:test';
import type { Page } from 'puppeteer-core';
import { Harness } from '../src/harness.js';
import { waitFor } from '../src/wait.js';

let h: Harness;
let server: Server;
let outside = '';
const visits: string[] = [];

/** Settles the page: a navigation that was going to happen has happened by the next round trips. */
async function settle(page: Page): Promise<void> {
  for (let i = 0; i < 5; i++) await page.evaluate(() => new Promise((r) => setTimeout(r, 100)));
}

describe('windows and outside addresses', () => {
  before(async () => {
    server = createServer((req, res) => {
      visits.push(req.url ?? '');
      res.writeHead(200, { 'Content-Type': 'text/html' });
      res.end('<!doctype html><title>outside</title><p>an outside page</p>');
    });
    await new Promise<void>((r) => server.listen(0, '127.0.0.1', () => r()));
    const addr = server.address();
    outside = `http://127.0.0.1:${typeof addr === 'object' && addr ? addr.port : 0}`;
    h = await Harness.start();
  });

  after(async () => {
    await h?.close();
    server?.close();
  });

  it('a page told to go to an outside address, or to a file, stays on its page with its bridge', async () => {
    const page = h.page('main');
    const before = page.url();
    await page.evaluate((u) => ((window as { e2eMark?: string }).e2eMark = u), before);
    for (const target of [`${outside}/steal`, 'file:///etc/passwd', 'data:text/html,<p>x</p>']) {
      await page.evaluate((u) => {
        location.href = u;
      }, target);
      await settle(page);
      assert.equal(page.url(), before, target);
      assert.equal(await page.evaluate(() => (window as { e2eMark?: string }).e2eMark), before, 'not reloaded');
    }
    assert.deepEqual(visits, [], 'the outside server was never asked');
    assert.equal((await h.callHost('main', 'get_window_id')).result, 0, 'the bridge still answers');
  });

  it('an outside window gets no channel (so no host event, no call) and cannot reach our pages', async () => {
    const opened = await h.callHost('main', 'windows.create', {
      label: 'e2e-outside',
      url: `${outside}/qr`,
      width: 400,
      height: 300,
    });
    assert.equal(opened.ok, true, JSON.stringify(opened.result));
    const page = await h.pageAt(`${outside}/qr`);
    await waitFor('the outside page to load', () => page.evaluate(() => document.readyState === 'complete'));
    const reach = () =>
      page.evaluate(() => {
        const w = window as unknown as Record<string, unknown>;
        return {
          qt: typeof w.qt,
          channel: typeof w.QWebChannel,
          addinLink: typeof w.lumoraAddinLink,
        };
      });
    assert.deepEqual(await reach(), { qt: 'undefined', channel: 'undefined', addinLink: 'undefined' });

    // It cannot move itself onto our pages, where the channel would be.
    await page.evaluate(() => {
      location.href = 'lumora://localhost/4';
    });
    await settle(page);
    assert.ok(page.url().startsWith(`${outside}/qr`), page.url());
    assert.deepEqual(await reach(), { qt: 'undefined', channel: 'undefined', addinLink: 'undefined' });
    await h.callHost('main', 'windows.close', { label: 'e2e-outside' });
  });
});
