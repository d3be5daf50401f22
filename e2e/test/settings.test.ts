// The settings page in the real host: opened by the add-in in the secondary
// window, tool choices and language reaching the add-in simulator in order,
// a language choice applied in both windows, and clearing the sign-in.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { Harness, type LoggedMessage } from '../src/harness.js';
import { waitFor } from '../src/wait.js';

let h: Harness;

/** What the pages sent the add-in since `since`, in order. */
async function pageMessages(since: number): Promise<string[]> {
  return (await h.received(since)).filter((m: LoggedMessage) => m.kind === 'page').map((m) => m.text);
}

/** Waits until the pages have sent `expected` (in that order, other texts between ignored). */
async function waitForPageMessages(since: number, expected: string[], what: string): Promise<void> {
  const relevant = async () => (await pageMessages(since)).filter((t) => expected.includes(t));
  await waitFor(what, async () => (await relevant()).length >= expected.length, {
    timeoutMs: 15_000,
    describe: async () => JSON.stringify(await pageMessages(since)),
  });
  assert.deepEqual(await relevant(), expected, what);
}

async function click(selector: string): Promise<void> {
  const page = h.page('secondary');
  await page.waitForSelector(selector, { visible: true, timeout: 10_000 });
  await page.click(selector);
}

async function isChecked(selector: string): Promise<boolean> {
  return h.page('secondary').$eval(selector, (el) => (el as HTMLInputElement).checked);
}

/** Visible text of a window's page. */
async function pageText(label: 'main' | 'secondary'): Promise<string> {
  return h.page(label).evaluate(() => document.body.textContent ?? '');
}

/** A token from the account stand-in, as a sign-in page would store it. */
async function signInToken(): Promise<string> {
  const res = await fetch(`${h.servicesUrl}/account/accounts/native_login`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ email_or_phone: 'demo@example.com', code: '123456', version: '1.3.2' }),
  });
  const reply = (await res.json()) as { code: number; data?: { token?: string } };
  assert.equal(reply.code, 0, `the stand-in signs in: ${JSON.stringify(reply)}`);
  return reply.data?.token ?? '';
}

describe('settings page', () => {
  before(async () => {
    h = await Harness.start();
  });

  after(async () => {
    await h?.close();
  });

  it('"4setting" opens the page in the secondary window, which tells the add-in the stored tools once', async () => {
    const since = await h.mark();
    await h.sendToHost('01');
    await h.waitForVisibility('secondary', 'visible');
    assert.ok((await h.sendToPages('4setting')) > 0, 'the simulator has page connections');
    await h.page('secondary').waitForSelector('[data-page="Setting"] #switch-color', { timeout: 15_000 });
    assert.equal(await h.page('secondary').evaluate(() => location.pathname), '/setting');
    assert.equal(await h.page('main').evaluate(() => location.pathname), '/4', 'the main window stays');
    await waitForPageMessages(since, ['0b111111', '0d1111111', '09'], 'the stored tools, quick tools, then "09"');
    await h.screenshot('secondary', 'settings-function');
  });

  it('turning the colour tools off sends "0b00..." then "0d..." then "09", and stores it', async () => {
    const since = await h.mark();
    await click('#switch-color');
    await waitForPageMessages(since, ['0b001111', '0d1111111', '09'], 'tool visibility, quick tools, activate');
    assert.equal(await isChecked('#switch-color'), false);
    assert.equal(await isChecked('#tool-0'), false);
    assert.equal(await isChecked('#tool-1'), false);
    assert.equal(await h.readStore('tools', 'secondary'), '001111');

    // Unticking every quick tool turns the group position off as well.
    const quick = await h.mark();
    for (let i = 0; i < 7; i++) await click(`#quick-${i}`);
    await waitFor('the last quick tool change', async () => (await pageMessages(quick)).includes('0d0000000'), {
      timeoutMs: 15_000,
    });
    const last = (await pageMessages(quick)).slice(-3);
    assert.deepEqual(last, ['0b001101', '0d0000000', '09']);
    assert.equal(await isChecked('#switch-quick'), false);
  });

  it('choosing Chinese sends "0c1" then "09" and switches both windows at once', async () => {
    // Start from English in both windows, as another session might have left them.
    const en = await h.callHost('main', 'event.emit', {
      event: 'changeLanguage',
      payload: JSON.stringify({ lng: 'en' }),
    });
    assert.equal(en.ok, true);
    await click('#tab-general');
    await waitFor('both windows in English', async () => {
      const [main, secondary] = await Promise.all([pageText('main'), pageText('secondary')]);
      return main.includes('Welcome') && secondary.includes('Clear login status');
    });
    // Both languages are offered by their own names, English no longer disabled.
    const names = await h
      .page('secondary')
      .$$eval('#language-zh, #language-en', (inputs) => inputs.map((i) => i.closest('label')?.textContent ?? ''));
    assert.deepEqual(names, ['中文', 'English']);
    assert.equal(await h.page('secondary').$eval('#language-en', (el) => (el as HTMLInputElement).disabled), false);

    const since = await h.mark();
    await click('#language-zh');
    await waitForPageMessages(since, ['0c1', '09'], 'the language message, then "09"');
    await waitFor('both windows in Chinese without a reload', async () => {
      const [main, secondary] = await Promise.all([pageText('main'), pageText('secondary')]);
      return main.includes('欢迎使用') && secondary.includes('清除登录状态');
    });
    assert.equal(await h.readStore('language', 'secondary'), 'zh');
    assert.equal(await isChecked('#language-zh'), true);
    await h.screenshot('secondary', 'settings-general');
  });

  it('clear login status hides the window; the add-in hears "040", "111111" and "1111111"; the keys are gone', async () => {
    await h.writeStore('token', await signInToken(), 'secondary');
    // The token is read again when the tab is clicked.
    await click('#tab-function');
    await click('#tab-general');
    await h.page('secondary').waitForSelector('#clear-login:not([disabled])', { timeout: 15_000 });

    const since = await h.mark();
    await click('#clear-login');
    await h.waitForVisibility('secondary', 'hidden', 15_000);
    await waitForPageMessages(since, ['0b111111', '0d1111111'], 'all tools shown again');
    await h.waitForReceived((m) => m.kind === 'host' && m.text === '040', { since, what: '"040" from the host' });
    assert.equal(await h.page('secondary').$eval('#clear-login', (el) => (el as HTMLButtonElement).disabled), true);

    // Absent keys read as their defaults; the stored choices were different.
    assert.equal(await h.readStore('tools', 'secondary'), '111111');
    assert.equal(await h.readStore('quickTools', 'secondary'), '1111111');
    assert.equal(await h.readStore('token', 'secondary'), '');
  });
});
