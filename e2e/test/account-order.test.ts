// Two accounts on one machine, in the real host against the stand-in account
// service: a second user's sign-in never ends in the first user's account,
// and a token check the service answers late changes nothing about a sign-in
// made meanwhile.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { accountRequests, showAccountPage, typeInto, waitForSignInMessages } from '../src/accountFlows.js';
import { Harness } from '../src/harness.js';
import { waitFor } from '../src/wait.js';

let h: Harness;

const FIRST = 'demo@example.com';
const FIRST_PASSWORD = 'lumora2024';
const SECOND = '13800000002';
const SECOND_ID = '1002';
const DEV_CODE = '123456';

async function admin(path: string, body: unknown): Promise<unknown> {
  const res = await fetch(`${h.servicesAdminUrl}${path}`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });
  if (!res.ok) throw new Error(`POST ${path}: ${res.status} ${await res.text()}`);
  return res.json();
}

/** Signs in on the account page as a person does: the form of `way`, typed, submitted. */
async function signIn(account: string, way: 'password' | 'code'): Promise<void> {
  const page = await showAccountPage(h);
  const current = await page.$eval('[data-page="Account"]', (el) => el.getAttribute('data-login-type'));
  if (current !== way) {
    await page.click(way === 'password' ? '#to-password-login' : '#to-code-login');
    await page.waitForSelector(`[data-page="Account"][data-login-type="${way}"]`);
  }
  await typeInto(h, 'input[name="emailOrPhone"]', account);
  if (way === 'password') await typeInto(h, 'input[name="plain_password"]', FIRST_PASSWORD);
  else await typeInto(h, 'input[name="code"]', DEV_CODE);
  const since = await h.mark();
  await page.click(way === 'password' ? '#password-login-submit' : '#code-login-submit');
  await h.waitForVisibility('main', 'hidden', 15_000);
  assert.deepEqual(await waitForSignInMessages(h, since), ['041', '09']);
}

/** The add-in's login-status question; answers what the host said. */
async function loginStatus(): Promise<string> {
  const since = await h.mark();
  await h.sendToHost('3');
  const answer = await h.waitForReceived((m) => m.kind === 'host' && (m.text === '040' || m.text === '041'), {
    since,
    what: 'the login status from the host',
  });
  return answer.text;
}

/** The add-in's "6" + key, answered by the host with the stored value, unchecked. */
async function storedByHost(key: string): Promise<string> {
  const since = await h.mark();
  await h.sendToHost(`6${key}`);
  // On the wire: the direction prefix "0", then the value.
  const isStatus = (text: string) => text === '040' || text === '041';
  const answer = await h.waitForReceived((m) => m.kind === 'host' && m.text.startsWith('0') && !isStatus(m.text), {
    since,
    what: `the host's answer to "6${key}"`,
  });
  return answer.text.slice(1);
}

describe('two accounts, one host', () => {
  before(async () => {
    h = await Harness.start();
  });

  after(async () => {
    await h?.close();
  });

  it('the first signs in with a password, the second by code; the second revoked ends with "040"', async () => {
    await signIn(FIRST, 'password');
    assert.equal(await h.readStore('email_or_phone'), FIRST, 'the password is saved for the first account');

    await signIn(SECOND, 'code');
    assert.equal(await h.readStore('accountId'), SECOND_ID);

    const secondToken = await storedByHost('token');
    await admin('/revoke-tokens', { token: secondToken });
    const signInsBefore = (await accountRequests(h, '/accounts/native_login')).length;

    const answers = [await loginStatus(), await loginStatus(), await loginStatus()];
    assert.deepEqual(answers, ['040', '040', '040'], 'the add-in heard the second user signed in again');
    assert.equal(
      (await accountRequests(h, '/accounts/native_login')).length,
      signInsBefore,
      'the host signed in with the first account',
    );
    assert.equal(await h.readStore('email_or_phone'), '', "the first account's saved password is forgotten");
    const saved = await h.callHost('main', 'get_store', { key: 'password', emailOrPhoneOption: FIRST });
    assert.equal(saved.ok, false, 'no password is kept for the first account');
  });

  it("a token check answered after a new sign-in leaves the new sign-in's token", async () => {
    await h.sendToHost('4');
    await h.waitForVisibility('main', 'hidden');
    await waitFor('the sign-out', async () => (await h.readStore('email_or_phone')) === '');
    await signIn(FIRST, 'code');
    const oldToken = await storedByHost('token');
    await admin('/revoke-tokens', { token: oldToken });

    // A page's read of the token: the host checks it, and the check waits at
    // the service (the add-in's link stays free to show the window).
    const rule = (await admin('/inject', {
      path: '/account/accounts/quick_verify_token',
      method: 'GET',
      hold: true,
      times: 1,
    })) as { id: number };
    const read = h.callHost('main', 'get_store', { key: 'token' });
    await waitFor('the check to be held', async () => {
      const held = (await (await fetch(`${h.servicesAdminUrl}/held`)).json()) as unknown[];
      return held.length === 1;
    });

    await signIn(SECOND, 'code');
    const newToken = await storedByHost('token');
    assert.notEqual(newToken, oldToken);

    const released = await h.mark();
    await admin('/release', { rule: rule.id });
    const answered = await read;
    const fromHost = (await h.received(released)).filter((m) => m.kind === 'host').map((m) => m.text);
    assert.equal(await h.readStore('token'), newToken, "the old check removed the new sign-in's token");
    assert.ok(!fromHost.includes('040'), `the old check reported a sign-out: ${JSON.stringify(fromHost)}`);
    // The page is told what the store holds once the check is done.
    assert.equal(answered.ok, true);
    assert.equal(answered.result, newToken, 'the page was handed a token the store no longer holds');
    assert.equal(await loginStatus(), '041', 'the new sign-in stands');
  });
});
