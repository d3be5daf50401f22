// Registration, password reset and WeChat sign-in on the account page of the
// real host, against the stand-in account service.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import type { Browser } from 'puppeteer-core';
import {
  accountRequests,
  accountSubpage,
  connectBrowser,
  qrWindowPage,
  sentCode,
  showAccountPage,
  standInAccounts,
  typeInto,
  waitForSignInMessages,
  windowOpen,
} from '../src/accountFlows.js';
import { Harness } from '../src/harness.js';
import { waitFor } from '../src/wait.js';

let h: Harness;
let browser: Browser;

const NEW_ACCOUNT = 'new.user@example.com';
const NEW_PASSWORD = 'fresh2025pw';
const QR_LOGIN = '/wechat/qr?kind=login';

/** The add-in signs the user out: the token goes, the window hides. */
async function signOut(): Promise<void> {
  await h.sendToHost('4');
  await h.waitForVisibility('main', 'hidden');
  await waitFor('the token to be cleared', async () => (await h.readStore('token')) === '');
}

async function expectSignedIn(since: number): Promise<string> {
  await h.waitForVisibility('main', 'hidden', 15_000);
  assert.deepEqual(await waitForSignInMessages(h, since), ['041', '09']);
  const token = await h.readStore('token');
  assert.ok(typeof token === 'string' && token.length > 0, 'a token is stored');
  const accountId = await h.readStore('accountId');
  assert.ok(typeof accountId === 'string' && accountId.length > 0, 'an account id is stored');
  return accountId;
}

describe('registration, password reset and WeChat sign-in', () => {
  before(async () => {
    h = await Harness.start();
    browser = await connectBrowser(h);
  });

  after(async () => {
    await browser?.disconnect();
    await h?.close();
  });

  it('registers a new account and lands signed in', async () => {
    const page = await showAccountPage(h);
    await page.click('#to-register');
    await page.waitForSelector('[data-subpage="REGISTER"] #register-form');
    await typeInto(h, 'input[name="emailOrPhone"]', NEW_ACCOUNT);
    await page.click('#register-get-code');
    await page.waitForFunction(() => /\d/.test(document.querySelector('#register-get-code')?.textContent ?? ''));
    await typeInto(h, 'input[name="code"]', await sentCode(h, NEW_ACCOUNT));
    await h.screenshot('main', 'account-register-filled');
    const since = await h.mark();
    // Enter in the last field submits the form.
    await page.focus('input[name="invitation_code"]');
    await page.keyboard.press('Enter');

    const accountId = await expectSignedIn(since);
    const created = (await standInAccounts(h)).find((a) => a.profile.email === NEW_ACCOUNT);
    assert.ok(created, 'the service holds the new account');
    assert.equal(created.accountId, accountId);
    assert.equal(await h.readStore(`downloaded_count-${accountId}`), '0');
    const [registration] = await accountRequests(h, '/accounts/register');
    assert.ok(registration, 'one registration request');
  });

  it('resets the password with a code and signs in with the new one', async () => {
    await signOut();
    const page = await showAccountPage(h);
    await page.click('#to-password-login');
    await page.click('#to-forget-password');
    await page.waitForSelector('[data-subpage="FORGET_PWD"] #forget-password-form');
    await typeInto(h, 'input[name="emailOrPhone"]', NEW_ACCOUNT);
    const codesBefore = (await accountRequests(h, '/accounts/send_code')).length;
    await page.click('#forget-password-get-code');
    // The code goes out a second after the account check.
    await waitFor('the reset code to be sent', async () => {
      return (await accountRequests(h, '/accounts/send_code')).length > codesBefore;
    });
    await typeInto(h, 'input[name="code"]', await sentCode(h, NEW_ACCOUNT));
    await page.click('#forget-password-submit');
    await page.waitForSelector('[data-subpage="SET_PWD"] #set-password-form', { timeout: 10_000 });
    await typeInto(h, 'input[name="plain_password"]', NEW_PASSWORD);
    await typeInto(h, 'input[name="passwordConfirmation"]', NEW_PASSWORD);
    await h.screenshot('main', 'account-reset-password');
    await page.click('#set-password-submit');
    await page.waitForSelector('[data-subpage="LOGIN"]', { timeout: 15_000 });
    await page.waitForSelector('#account-success-notice');
    const created = (await standInAccounts(h)).find((a) => a.profile.email === NEW_ACCOUNT);
    assert.equal(created?.passwordSet, true, 'the service holds a password for the account');

    await page.waitForSelector('[data-login-type="password"] #password-login-form');
    await typeInto(h, 'input[name="emailOrPhone"]', NEW_ACCOUNT);
    await typeInto(h, 'input[name="plain_password"]', NEW_PASSWORD);
    const since = await h.mark();
    await page.click('#password-login-submit');
    await expectSignedIn(since);
  });

  it('signs in by WeChat: the QR window opens, the scan completes it, the window closes', async () => {
    await signOut();
    const page = await showAccountPage(h);
    await page.click('#wechat-login');
    await h.waitForVisibility('main', 'hidden');
    const qr = await qrWindowPage(browser, QR_LOGIN);
    assert.equal(await accountSubpage(h), 'WECHAT_LOGIN');
    const size = await qr.evaluate(() => [window.innerWidth, window.innerHeight]);
    assert.ok(Math.abs(size[0] - 366) <= 2 && Math.abs(size[1] - 460) <= 2, `QR window size ${size.join('x')}`);
    await qr.screenshot({ path: `${h.outputDir}/account-wechat-qr.png` });

    const since = await h.mark();
    await qr.click('#registered');
    await expectSignedIn(since);
    await waitFor('the QR window to close', () => !windowOpen(browser, QR_LOGIN));
    assert.equal(await accountSubpage(h), 'LOGIN');
    const polls = await accountRequests(h, '/accounts/get_results_of_wxlogin');
    const [qrRequest] = (await accountRequests(h, '/accounts/get_wechat_qrcode')).slice(-1);
    assert.ok(qrRequest?.query?.tmp_uid, 'the QR request carries a tmp_uid');
    assert.ok(polls.length > 0 && polls.every((p) => p.query?.tmp_uid === qrRequest.query?.tmp_uid));
  });

  it('returns to LOGIN when the QR window is closed without scanning; the account window stays hidden', async () => {
    await signOut();
    const page = await showAccountPage(h);
    await page.click('#wechat-login');
    await qrWindowPage(browser, QR_LOGIN);
    // The user closes the QR window.
    const closed = await h.callHost('main', 'windows.close', { label: 'wxLogin' });
    assert.equal(closed.ok, true);
    await waitFor('the account page to return to LOGIN', async () => (await accountSubpage(h)) === 'LOGIN', {
      timeoutMs: 5_000,
    });
    assert.equal(await h.visibility('main'), 'hidden');
    assert.equal(await h.readStore('token'), '');
  });
});
