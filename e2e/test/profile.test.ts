// The profile page of the real host against the stand-in account service:
// opened by the add-in's "U", a password change, and WeChat binding.

import assert from 'node:assert/strict';
import { pbkdf2Sync } from 'node:crypto';
import { after, before, describe, it } from 'node:test';
import type { Browser, Page } from 'puppeteer-core';
import {
  connectBrowser,
  qrWindowPage,
  sentCode,
  showAccountPage,
  typeInto,
  waitForSignInMessages,
  windowOpen,
} from '../src/accountFlows.js';
import { Harness } from '../src/harness.js';
import { waitFor } from '../src/wait.js';

let h: Harness;
let browser: Browser;

const ACCOUNT = 'demo@example.com';
const SEED_PASSWORD = 'lumora2024';
const NEW_PASSWORD = 'changed2025x';
const QR_BIND = '/wechat/qr?kind=bind';

/** Signs in the way the host does, straight with the service, and stores the sign-in. */
async function signInThroughHost(): Promise<void> {
  const derived = pbkdf2Sync(SEED_PASSWORD, 'R7KQ3ZT8PWD2MXV4N', 12000, 64, 'sha1').toString('hex');
  const res = await fetch(`${h.servicesUrl}/account/accounts/native_login`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ email_or_phone: ACCOUNT, password: derived }),
  });
  const { token, accountId } = (await res.json()) as { token: string; accountId: string };
  assert.ok(token, 'the service signed the account in');
  await h.writeStore('token', token);
  await h.writeStore('accountId', String(accountId));
}

/** The add-in's "U" opens the profile page; "00" shows the window. */
async function openProfile(): Promise<Page> {
  await h.sendToHost('U');
  await h.sendToHost('00');
  await h.waitForVisibility('main', 'visible');
  const page = h.page('main');
  await page.waitForSelector('[data-page="Profile"][data-entry="accounts"] [data-accounts-menu="4"]', {
    timeout: 15_000,
  });
  return page;
}

const rowValue = (page: Page, id: string) =>
  page.$eval(`[data-row="${id}"] [data-value]`, (el) => el.textContent ?? '');

async function waitForRow(page: Page, id: string, value: string): Promise<void> {
  await waitFor(`the ${id} row to show ${value}`, async () => (await rowValue(page, id)) === value, {
    timeoutMs: 10_000,
    describe: async () => `it shows ${await rowValue(page, id)}`,
  });
}

const noticeTexts = (page: Page) =>
  page.$$eval('#myMessageWrapper [data-notice]', (els) => els.map((e) => e.textContent ?? ''));

/** Proves the identity in one of the profile's code forms. */
async function verifyIdentity(page: Page, prefix: string): Promise<void> {
  await page.waitForSelector(`#${prefix}-form`);
  await typeInto(h, `#${prefix}-emailOrPhone`, ACCOUNT);
  await page.click(`#${prefix}-send`);
  await typeInto(h, `#${prefix}-code`, await sentCode(h, ACCOUNT));
  await page.click(`#${prefix}-submit`);
}

describe('profile page', () => {
  before(async () => {
    h = await Harness.start();
    browser = await connectBrowser(h);
  });

  after(async () => {
    await browser?.disconnect();
    await h?.close();
  });

  it('opens on the accounts entry when the add-in sends "U" after the host signed in', async () => {
    await signInThroughHost();
    const page = await openProfile();
    await waitFor('the nickname', async () => {
      return (await page.$eval('#profile-nickname', (el) => el.textContent)) === 'Demo User';
    });
    assert.equal(await rowValue(page, 'phone'), '+86138****0001');
    assert.equal(await rowValue(page, 'email'), ACCOUNT);
    await waitForRow(page, 'password', '已设置');
    await h.screenshot('main', 'profile-accounts');
  });

  it('changes the password, and the new one signs in', async () => {
    const page = h.page('main');
    await page.click('#change-password');
    await verifyIdentity(page, 'change-password-verify');
    await page.waitForSelector('#change-password-form', { timeout: 10_000 });
    assert.ok((await noticeTexts(page)).includes('verified'));
    await typeInto(h, '#change-password-plain_password', NEW_PASSWORD);
    await typeInto(h, '#change-password-passwordConfirmation', NEW_PASSWORD);
    await h.screenshot('main', 'profile-new-password');
    await page.click('#change-password-submit');
    await page.waitForSelector('[data-accounts-menu="4"]', { timeout: 15_000 });
    await waitFor('the success notice', async () => (await noticeTexts(page)).includes('密码设置成功！'));
    assert.equal(await h.readStore('passwordSet'), '1');

    // Sign out, then sign in on the account page with the new password.
    await h.sendToHost('4');
    await h.waitForVisibility('main', 'hidden');
    await h.sendToPages('14');
    const account = await showAccountPage(h);
    await account.click('#to-password-login');
    await typeInto(h, 'input[name="emailOrPhone"]', ACCOUNT);
    await typeInto(h, 'input[name="plain_password"]', NEW_PASSWORD);
    const since = await h.mark();
    await account.click('#password-login-submit');
    await h.waitForVisibility('main', 'hidden', 15_000);
    assert.deepEqual(await waitForSignInMessages(h, since), ['041', '09']);
  });

  it('binds WeChat by a scan, shows the nickname and "Unbind", then unbinds', async () => {
    const page = await openProfile();
    await waitForRow(page, 'wechat', '未设置');
    await page.click('#wechat-bind-toggle');
    await verifyIdentity(page, 'wechat-bind');
    const qr = await qrWindowPage(browser, QR_BIND);
    await page.waitForSelector('[data-waiting="true"]');
    await qr.click('#new');
    await waitFor('the QR window to close', () => !windowOpen(browser, QR_BIND), { timeoutMs: 10_000 });
    await page.waitForSelector('[data-accounts-menu="4"]', { timeout: 10_000 });
    await waitFor('the success notice', async () => (await noticeTexts(page)).includes('设置成功！'));
    await waitForRow(page, 'wechat', 'Demo User');
    assert.equal(await page.$eval('#wechat-bind-toggle', (el) => el.textContent), '解绑');
    await h.screenshot('main', 'profile-wechat-bound');

    await page.click('#wechat-bind-toggle');
    await waitFor('the unbind notice', async () => (await noticeTexts(page)).includes('解绑成功'));
    await waitForRow(page, 'wechat', '未设置');
    assert.equal(await page.$eval('#wechat-bind-toggle', (el) => el.textContent), '绑定');
  });
});
