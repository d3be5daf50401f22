// Signing out sticks: after a password sign-in, "Clear login status" on the
// settings page leaves the add-in's login-status question answered "040",
// also once the program has been restarted, although the keychain held a
// saved password before.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { showAccountPage, typeInto, waitForSignInMessages } from '../src/accountFlows.js';
import { Harness } from '../src/harness.js';
import { waitFor } from '../src/wait.js';

let h: Harness;

const ACCOUNT = 'demo@example.com';
const PASSWORD = 'lumora2024';

/** Asks the host for the login status as the add-in does; answers what the host said. */
async function loginStatus(): Promise<string> {
  const since = await h.mark();
  // Right after a restart the host may not have connected yet.
  await waitFor('the host connection to take "3"', async () => (await h.sendToHost('3')) > 0);
  const answer = await h.waitForReceived((m) => m.kind === 'host' && (m.text === '040' || m.text === '041'), {
    since,
    what: 'the login status from the host',
  });
  return answer.text;
}

describe('signing out', () => {
  before(async () => {
    h = await Harness.start();
  });

  after(async () => {
    await h?.close();
  });

  it('password sign-in, "Clear login status", then "040" for "3", before and after a restart', async () => {
    const page = await showAccountPage(h);
    if ((await page.$eval('[data-page="Account"]', (el) => el.getAttribute('data-login-type'))) !== 'password') {
      await page.click('#to-password-login');
      await page.waitForSelector('[data-page="Account"][data-login-type="password"]');
    }
    await typeInto(h, 'input[name="emailOrPhone"]', ACCOUNT);
    await typeInto(h, 'input[name="plain_password"]', PASSWORD);
    const signIn = await h.mark();
    await page.click('#password-login-submit');
    await h.waitForVisibility('main', 'hidden', 15_000);
    await waitForSignInMessages(h, signIn);
    assert.equal(await loginStatus(), '041', 'signed in');

    // The user clears the login status on the settings page.
    await h.sendToHost('01');
    await h.waitForVisibility('secondary', 'visible');
    await h.sendToPages('4setting');
    const settings = h.page('secondary');
    await settings.waitForSelector('#tab-general', { visible: true, timeout: 15_000 });
    await settings.click('#tab-general');
    await settings.waitForSelector('#clear-login:not([disabled])', { visible: true, timeout: 15_000 });
    await settings.click('#clear-login');
    await h.waitForVisibility('secondary', 'hidden', 15_000);

    assert.equal(await loginStatus(), '040', 'signed out');
    assert.equal(await h.readStore('email_or_phone'), '', 'no saved account left to sign in with');

    await h.restartHost();
    assert.equal(await loginStatus(), '040', 'still signed out after a restart');
  });
});
