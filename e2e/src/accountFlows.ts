// Helpers of the account flows beyond sign-in: reading what the stand-in
// account service holds, typing into the account page, and reaching the QR
// windows the pages open for WeChat.

import puppeteer, { type Browser, type Page } from 'puppeteer-core';
import type { Harness, LoggedMessage } from './harness.js';
import { waitFor } from './wait.js';

async function adminGet<T>(h: Harness, path: string): Promise<T> {
  const res = await fetch(`${h.servicesAdminUrl}${path}`);
  if (!res.ok) throw new Error(`GET ${path}: ${res.status} ${await res.text()}`);
  return (await res.json()) as T;
}

/** The last code the stand-in sent to an account, once there is one. */
export async function sentCode(h: Harness, account: string): Promise<string> {
  let code: string | null = null;
  await waitFor(`a code sent to ${account}`, async () => {
    const r = await adminGet<{ code: string | null }>(h, `/codes?email_or_phone=${encodeURIComponent(account)}`);
    code = r.code;
    return code !== null;
  });
  return code as unknown as string;
}

export interface RecordedRequest {
  seq: number;
  method: string;
  path: string;
  query?: Record<string, string>;
  time?: string;
}

/** Requests the stand-in account service received on one path (below its base path). */
export async function accountRequests(h: Harness, path: string): Promise<RecordedRequest[]> {
  const all = await adminGet<RecordedRequest[]>(h, '/requests?service=account');
  return all.filter((r) => r.path.endsWith(path));
}

export interface StandInAccount {
  accountId: string;
  passwordSet: boolean;
  profile: { email: string | null; phone_number: string | null; nickname: string | null };
}

export function standInAccounts(h: Harness): Promise<StandInAccount[]> {
  return adminGet(h, '/accounts');
}

/** Clears a field of the main window's page and types into it. */
export async function typeInto(h: Harness, selector: string, text: string): Promise<void> {
  const page = h.page('main');
  await page.click(selector, { clickCount: 3 });
  await page.keyboard.press('Backspace');
  await page.type(selector, text);
}

/** The add-in's messages from pages after `since`, in order. */
export async function pageMessages(h: Harness, since: number): Promise<string[]> {
  return (await h.received(since)).filter((m: LoggedMessage) => m.kind === 'page').map((m) => m.text);
}

/** Waits for "041" then "09" from a page after `since`. */
export async function waitForSignInMessages(h: Harness, since: number): Promise<string[]> {
  const signInTexts = async () => (await pageMessages(h, since)).filter((t) => t === '041' || t === '09');
  await waitFor('"041" then "09" from the page', async () => (await signInTexts()).length >= 2, {
    timeoutMs: 15_000,
    describe: async () => JSON.stringify(await pageMessages(h, since)),
  });
  return signInTexts();
}

/** Shows the main window on the account page's LOGIN sub-page. */
export async function showAccountPage(h: Harness): Promise<Page> {
  await h.sendToHost('00');
  await h.waitForVisibility('main', 'visible');
  const page = h.page('main');
  await page.waitForSelector('[data-page="Account"][data-subpage="LOGIN"]', { timeout: 15_000 });
  return page;
}

/** The current sub-page of the account page in the main window. */
export function accountSubpage(h: Harness): Promise<string | null> {
  return h.page('main').$eval('[data-page="Account"]', (el) => el.getAttribute('data-subpage'));
}

/**
 * A second DevTools connection to the host, for the windows the harness does
 * not attach to (the QR windows). Disconnect it when done.
 */
export async function connectBrowser(h: Harness): Promise<Browser> {
  return puppeteer.connect({
    browserURL: `http://127.0.0.1:${h.devtoolsPort}`,
    defaultViewport: null,
    protocolTimeout: 20_000,
  });
}

/** The page of an open QR window whose address contains `part`. */
export async function qrWindowPage(browser: Browser, part: string): Promise<Page> {
  const target = await browser.waitForTarget((t) => t.type() === 'page' && t.url().includes(part), {
    timeout: 15_000,
  });
  const page = await target.page();
  if (!page) throw new Error(`no page for the window at ${target.url()}`);
  return page;
}

/** Whether a window with an address containing `part` is still open. */
export function windowOpen(browser: Browser, part: string): boolean {
  return browser.targets().some((t) => t.type() === 'page' && t.url().includes(part));
}
