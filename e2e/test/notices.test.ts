// Notices in the real host: one raised while its window is hidden (a sign-in
// that fails behind a hidden window, as a WeChat sign-in does when its QR
// window closes) runs out before anyone could see it unless it waits; it must
// be on screen once the add-in shows the window again with "00".

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { Harness } from '../src/harness.js';
import { waitFor } from '../src/wait.js';

let h: Harness;

async function typeInto(selector: string, text: string): Promise<void> {
  const page = h.page('main');
  await page.click(selector, { clickCount: 3 });
  await page.keyboard.press('Backspace');
  await page.type(selector, text);
}

describe('notices behind a hidden window', () => {
  before(async () => {
    h = await Harness.start();
  });

  after(async () => {
    await h?.close();
  });

  it('an error notice raised while the window is hidden is visible after "00"', async () => {
    const page = h.page('main');
    await h.sendToHost('00');
    await h.waitForVisibility('main', 'visible');
    await page.waitForSelector('[data-page="Account"][data-subpage="LOGIN"]', { timeout: 15_000 });
    if ((await page.$eval('[data-page="Account"]', (el) => el.getAttribute('data-login-type'))) !== 'password') {
      await page.click('#to-password-login');
      await page.waitForSelector('[data-page="Account"][data-login-type="password"]');
    }
    await typeInto('input[name="emailOrPhone"]', 'demo@example.com');
    await typeInto('input[name="plain_password"]', 'wrongpass99');

    // The add-in hides the windows; the sign-in fails behind them.
    await h.sendToHost('1');
    await h.waitForVisibility('main', 'hidden', 15_000);
    await page.evaluate(() => (document.getElementById('password-login-submit') as HTMLButtonElement).click());
    await waitFor(
      'the refused sign-in to settle',
      () => page.evaluate(() => !document.getElementById('password-login-submit')?.hasAttribute('disabled')),
      { timeoutMs: 15_000 },
    );
    // Longer than the notice stays up once shown (2 s).
    await new Promise((done) => setTimeout(done, 3000));
    assert.equal(await page.$('#account-error-notice'), null, 'nothing is shown while the window is hidden');

    await h.sendToHost('00');
    await h.waitForVisibility('main', 'visible');
    const notice = await page.waitForSelector('#account-error-notice', { visible: true, timeout: 5_000 });
    assert.equal(await notice?.evaluate((el) => el.textContent), '密码错误');
    await h.screenshot('main', 'notice-after-show');
  });
});
