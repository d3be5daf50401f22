// The real host with the add-in simulator and the development services: what
// the add-in sees on the link, what the windows do, and what pages get from
// the host through the bridge.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { after, before, describe, it } from 'node:test';
import { Harness, type LoggedMessage, type WindowLabel } from '../src/harness.js';

let h: Harness;

const fromHost = (m: LoggedMessage) => m.kind === 'host';

/** Sends a text to the host and waits for the host's next message matching `text`. */
async function askHost(send: string, expect: string): Promise<LoggedMessage[]> {
  const since = await h.mark();
  assert.equal(await h.sendToHost(send), 1, 'the simulator has one host connection');
  await h.waitForReceived((m) => fromHost(m) && m.text === expect, { since, what: `"${expect}" after "${send}"` });
  return (await h.received(since)).filter(fromHost);
}

/** Sends "6" + key and waits for the host's next message; the handler works in order, so this is a barrier. */
async function nextAnswer(key: string): Promise<LoggedMessage> {
  const since = await h.mark();
  await h.sendToHost('6' + key);
  return h.waitForReceived(fromHost, { since, what: `the host's answer to "6${key}"` });
}

async function hideBoth(): Promise<void> {
  await h.sendToHost('1');
  await h.waitForVisibility('main', 'hidden');
  await h.waitForVisibility('secondary', 'hidden');
}

describe('the host with its stand-ins', () => {
  before(async () => {
    h = await Harness.start();
  });

  after(async () => {
    await h?.close();
  });

  describe('the host on the add-in link', () => {
    it('connects once, as the host, and greets with "23" first', async () => {
      // Page connections of the front end may be there too; the host has one.
      const hosts = (await h.connections()).filter((c) => c.kind === 'host');
      assert.equal(hosts.length, 1, 'one host connection');
      const first = (await h.received()).find((m) => m.conn === hosts[0].id);
      assert.equal(first?.text, '23');
    });

    it('starts with both windows hidden', async () => {
      assert.equal(await h.visibility('main'), 'hidden');
      assert.equal(await h.visibility('secondary'), 'hidden');
    });

    const showCases: { send: string; shows: WindowLabel; staysHidden: WindowLabel }[] = [
      { send: '00', shows: 'main', staysHidden: 'secondary' },
      { send: '0', shows: 'main', staysHidden: 'secondary' },
      { send: '01', shows: 'secondary', staysHidden: 'main' },
    ];
    for (const c of showCases) {
      it(`"${c.send}" shows the ${c.shows} window only`, async () => {
        await hideBoth();
        await h.sendToHost(c.send);
        await h.waitForVisibility(c.shows, 'visible');
        assert.equal(await h.visibility(c.staysHidden), 'hidden');
      });
    }

    it('"1" hides both windows, keeping their pages', async () => {
      await h.sendToHost('00');
      await h.sendToHost('01');
      await h.waitForVisibility('main', 'visible');
      await h.waitForVisibility('secondary', 'visible');
      // A mark left in each document shows that hiding did not reload it.
      const pageState = (label: WindowLabel) =>
        h.page(label).evaluate(() => ({ url: location.href, mark: (window as { e2eMark?: string }).e2eMark }));
      for (const label of ['main', 'secondary'] as const)
        await h.page(label).evaluate((m) => ((window as { e2eMark?: string }).e2eMark = m), `kept-${label}`);
      const before = { main: await pageState('main'), secondary: await pageState('secondary') };
      await hideBoth();
      assert.deepEqual({ main: await pageState('main'), secondary: await pageState('secondary') }, before);
      assert.equal(before.main.mark, 'kept-main');
    });

    // The add-in reads the answer to "6" + key as "0" + value: the host
    // queues the bare value and its link client adds the direction prefix.
    it('answers "6" + key with "0" + the value a page stored', async () => {
      await h.writeStore('language', 'en', 'secondary');
      const answer = await nextAnswer('language');
      assert.equal(answer.text, '0en');
    });

    it('sends nothing for "6" with a key that is not stored', async () => {
      await h.writeStore('language', 'en');
      // An answer to the absent key would come before the answer to the second question.
      const since = await h.mark();
      await h.sendToHost('6e2e-never-stored');
      const answer = await nextAnswer('language');
      assert.equal(answer.text, '0en');
      assert.deepEqual((await h.received(since)).filter(fromHost), [answer]);
    });

    it('stores the language of "5" only for "zh" and "en"', async () => {
      // Each row follows the one before: a refused code leaves the last value.
      const cases: { send: string; stored: string }[] = [
        { send: '5en', stored: 'en' },
        { send: '5fr', stored: 'en' },
        { send: '5zhx', stored: 'en' },
        { send: '5', stored: 'en' },
        { send: '5zh', stored: 'zh' },
      ];
      for (const c of cases) {
        await h.sendToHost(c.send);
        await nextAnswer('lang');
        assert.equal(await h.readStore('lang'), c.stored, `after "${c.send}"`);
      }
    });
  });

  describe('login status ("3")', () => {
    it('answers "040" when no token is stored', async () => {
      const answers = await askHost('3', '040');
      assert.deepEqual(
        answers.map((m) => m.text),
        ['040'],
      );
    });

    it('answers "041" for a token the account service accepts, "040" once it is revoked', async () => {
      const res = await fetch(`${h.servicesUrl}/account/accounts/native_login`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ email_or_phone: 'demo@example.com', code: '123456', version: '1.3.2' }),
      });
      const body = (await res.json()) as { code: number; data: { token: string; accountId: string } };
      assert.equal(body.code, 0, 'the stand-in signs the seed account in');
      await h.writeStore('token', body.data.token);

      await askHost('3', '041');

      const revoked = await fetch(`${h.servicesAdminUrl}/revoke-tokens`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ token: body.data.token }),
      });
      assert.equal(revoked.status, 200);
      await askHost('3', '040');
    });
  });

  describe('the bridge as the pages see it', () => {
    const windows: { label: WindowLabel; id: number }[] = [
      { label: 'main', id: 0 },
      { label: 'secondary', id: 1 },
    ];
    for (const w of windows) {
      it(`the ${w.label} window's page is labelled "${w.label}" and gets window id ${w.id}`, async () => {
        assert.equal(await h.hostLabel(w.label), w.label);
        assert.deepEqual(await h.callHost(w.label, 'get_window_id'), { ok: true, result: w.id });
      });
    }

    it('shares one store between both windows', async () => {
      await h.writeStore('e2e-shared', 'written by main', 'main');
      assert.equal(await h.readStore('e2e-shared', 'secondary'), 'written by main');
    });

    it('rejects an unknown command by name', async () => {
      const r = await h.callHost('main', 'e2e_no_such_command');
      assert.equal(r.ok, false);
      assert.match(String(r.result), /command e2e_no_such_command not found/);
    });
  });

  describe('screenshots', () => {
    /** Width and height from a PNG's header. */
    function pngSize(file: string): { width: number; height: number } {
      const b = readFileSync(file);
      assert.equal(b.subarray(1, 4).toString('latin1'), 'PNG', `${file} is a PNG`);
      return { width: b.readUInt32BE(16), height: b.readUInt32BE(20) };
    }

    it('saves a picture of each shown window, as large as its page', async () => {
      await h.sendToHost('00');
      await h.sendToHost('01');
      for (const label of ['main', 'secondary'] as const) {
        await h.waitForVisibility(label, 'visible');
        const file = await h.screenshot(label, `window-${label}`);
        const page = await h.page(label).evaluate(() => ({
          width: Math.round(window.innerWidth * window.devicePixelRatio),
          height: Math.round(window.innerHeight * window.devicePixelRatio),
        }));
        assert.deepEqual(pngSize(file), page);
      }
    });
  });

  // Last: the host is gone afterwards.
  describe('ending', () => {
    it('ends on SIGTERM with its windows shown, though the pages turn close requests into hiding', async () => {
      await h.sendToHost('00');
      await h.waitForVisibility('main', 'visible');
      assert.equal(await h.terminateHost(), 0, 'the host ended within 10 s, with exit code 0');
    });
  });
});
