// Signing in on the account page of the real host, against the stand-in
// account service: what the add-in hears, what the store and the keychain
// hold afterwards, and a sign-out that the saved password cannot undo.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { Harness, type LoggedMessage } from '../src/harness.js';
import { waitFor } from '../src/wait.js';

let h: Harness;
/** Every token and derived password the tests saw; none may reach the host's output. */
const secrets = new Set<string>();

const ACCOUNT = 'demo@example.com';
const TYPED_PASSWORD = 'lumora2024';
const PHONE = '13800000002';
const DEV_CODE = '123456';

async function showAccountPage(loginType: 'password' | 'code'): Promise<void> {
  await h.sendToHost('00');
  await h.waitForVisibility('main', 'visible');
  const page = h.page('main');
  await page.waitForSelector('[data-page="Account"][data-subpage="LOGIN"]', { timeout: 15_000 });
  const current = await page.$eval('[data-page="Account"]', (el) => el.getAttribute('data-login-type'));
  if (current !== loginType) {
    await page.click(loginType === 'password' ? '#to-password-login' : '#to-code-login');
    await page.waitForSelector(`[data-page="Account"][data-login-type="${loginType}"]`);
  }
}

async function typeInto(selector: string, text: string): Promise<void> {
  const page = h.page('main');
  await page.click(selector, { clickCount: 3 });
  await page.keyboard.press('Backspace');
  await page.type(selector, text);
}

/** The add-in's messages from pages since `since`, in order. */
async function pageMessages(since: number): Promise<string[]> {
  return (await h.received(since)).filter((m: LoggedMessage) => m.kind === 'page').map((m) => m.text);
}

async function waitForSignInMessages(since: number): Promise<void> {
  await waitFor(
    '"041" then "09" from the page',
    async () => {
      const texts = (await pageMessages(since)).filter((t) => t === '041' || t === '09');
      return texts.length >= 2;
    },
    { timeoutMs: 15_000, describe: async () => JSON.stringify(await pageMessages(since)) },
  );
  const texts = (await pageMessages(since)).filter((t) => t === '041' || t === '09');
  assert.deepEqual(texts, ['041', '09'], 'the page tells the add-in "041", then activates it with "09"');
}

describe('signing in on the account page', () => {
  before(async () => {
    h = await Harness.start();
  });

  after(async () => {
    await h?.close();
  });

  it('signs in with a password: window hidden, store filled, derived text in the keychain', async () => {
    await showAccountPage('password');
    await typeInto('input[name="emailOrPhone"]', ACCOUNT);
    await typeInto('input[name="plain_password"]', TYPED_PASSWORD);
    await h.screenshot('main', 'account-password-filled');
    const since = await h.mark();
    await h.page('main').click('#password-login-submit');

    await h.waitForVisibility('main', 'hidden', 15_000);
    await waitForSignInMessages(since);

    const token = await h.readStore('token');
    const accountId = await h.readStore('accountId');
    assert.equal(typeof token, 'string');
    assert.ok((token as string).length > 0, 'a token is stored');
    assert.ok((accountId as string).length > 0, 'an account id is stored');
    assert.equal(await h.readStore(`downloaded_count-${accountId}`), '0');

    // The keychain holds the derived text for the account, never the typed password.
    const saved = await h.callHost('main', 'get_store', { key: 'password', emailOrPhoneOption: ACCOUNT });
    assert.equal(saved.ok, true, 'a password is saved for the account');
    assert.match(saved.result as string, /^[0-9a-f]{128}$/);
    secrets.add(saved.result as string);
    secrets.add(token as string);
    assert.notEqual(saved.result, TYPED_PASSWORD);
    assert.equal(await h.readStore('email_or_phone'), ACCOUNT);

    // The typed password never went to the service.
    const sent = (await (await fetch(`${h.servicesAdminUrl}/requests?service=account`)).json()) as { body?: unknown }[];
    assert.ok(sent.length > 0);
    assert.ok(!JSON.stringify(sent).includes(TYPED_PASSWORD), 'the typed password was sent to the service');

    // The add-in's login-status question now gets "041" from the host.
    const before = await h.mark();
    await h.sendToHost('3');
    await h.waitForReceived((m) => m.kind === 'host' && m.text === '041', {
      since: before,
      what: '"041" from the host',
    });
  });

  it('deleting the token (clear login status) signs out for good: no sign-in from the saved password', async () => {
    const since = await h.mark();
    const deleted = await h.callHost('main', 'delete_store', { key: 'token' });
    assert.equal(deleted.ok, true);
    assert.equal(await h.readStore('token'), '');
    assert.equal(await h.readStore('email_or_phone'), '', 'the saved account is forgotten');
    const saved = await h.callHost('main', 'get_store', { key: 'password', emailOrPhoneOption: ACCOUNT });
    assert.equal(saved.ok, false, 'no password is kept for the account');

    const asked = await h.mark();
    await h.sendToHost('3');
    await h.waitForReceived((m) => m.kind === 'host' && m.text === '040', {
      since: asked,
      what: '"040" for the next login status',
    });
    const fromHost = (await h.received(since)).filter((m) => m.kind === 'host').map((m) => m.text);
    assert.ok(!fromHost.includes('041'), `the host signed back in: ${JSON.stringify(fromHost)}`);
  });

  it('signs in with a code from the service and writes no password', async () => {
    // Sign out first: the add-in's "4" clears the token and the saved password.
    await h.sendToHost('4');
    await h.waitForVisibility('main', 'hidden');
    await waitFor('the sign-out to clear the saved account', async () => (await h.readStore('email_or_phone')) === '');

    await showAccountPage('code');
    await typeInto('input[name="emailOrPhone"]', PHONE);
    await h.page('main').click('#get-code');
    // The countdown starts once the service has sent the code.
    await h.page('main').waitForFunction(() => /\d/.test(document.querySelector('#get-code')?.textContent ?? ''), {
      timeout: 10_000,
    });
    const codes = (await (await fetch(`${h.servicesAdminUrl}/codes?email_or_phone=${PHONE}`)).json()) as unknown;
    assert.ok(JSON.stringify(codes).includes(PHONE), 'the service sent a code to the phone');
    await typeInto('input[name="code"]', DEV_CODE);
    await h.screenshot('main', 'account-code-filled');
    const since = await h.mark();
    await h.page('main').click('#code-login-submit');

    await h.waitForVisibility('main', 'hidden', 15_000);
    await waitForSignInMessages(since);
    const token = await h.readStore('token');
    assert.ok(typeof token === 'string' && token.length > 0, 'a token is stored');
    secrets.add(token);
    const accountId = await h.readStore('accountId');
    assert.equal(await h.readStore(`downloaded_count-${accountId}`), '0');
    assert.equal(await h.readStore('email_or_phone'), '', 'no account saved for the keychain');
    const saved = await h.callHost('main', 'get_store', { key: 'password', emailOrPhoneOption: PHONE });
    assert.equal(saved.ok, false, 'no password saved for a code sign-in');
  });

  it("never lets a token, the typed password or a derived text into the host's output", () => {
    const output = h.hostOutput();
    assert.ok(output.includes('Sent message: 041'), 'the host output was captured');
    for (const secret of [...secrets, TYPED_PASSWORD]) {
      assert.ok(!output.includes(secret), `a secret reached the host's output: ${secret.slice(0, 6)}…`);
    }
  });
});
