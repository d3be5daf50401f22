import { act, cleanup, fireEvent } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { HostError, type HttpResponse } from '../../host';
import { QR_POLL_INTERVAL_MS } from '../../hooks/useQrWindowPolling';
import {
  addinMessages,
  button,
  errorNotice,
  installAccountEnvironment,
  json,
  mountAccount,
  settle,
  uninstallAccountEnvironment,
  type AccountHarness,
} from '../../test/accountHarness';
import { WECHAT_LOGIN_WINDOW } from './WechatLoginForm';

const QR_PAGE = 'http://wechat.test/qr?tmp_uid=1';
const NO_RESULT = { code: 0, message: 'No result', data: null };
const SIGNED_IN = {
  code: 0,
  message: '',
  data: { registration_required: false, token: 'tok-1003', accountId: '1003' },
};

let h: AccountHarness;

// The first render loads the page's chunk, which takes seconds on a busy machine.
vi.setConfig({ testTimeout: 20_000 });
/** The next answers of the result poll, oldest first; afterwards "no result". */
let results: (() => HttpResponse | Promise<HttpResponse>)[];

beforeEach(() => {
  vi.useFakeTimers();
  h = installAccountEnvironment();
  results = [];
  h.answer('/accounts/get_wechat_qrcode', () =>
    json({ code: 0, message: '', data: { login_qr: QR_PAGE }, login_qr: QR_PAGE }),
  );
  h.answer('/accounts/get_results_of_wxlogin', () => (results.shift() ?? (() => json(NO_RESULT)))());
});
afterEach(() => {
  cleanup();
  uninstallAccountEnvironment();
});

const subpage = () => document.querySelector('[data-page="Account"]')?.getAttribute('data-subpage');

async function openWechat(): Promise<void> {
  await mountAccount();
  fireEvent.click(button('wechat-login'));
  await settle(30);
  expect(subpage()).toBe('WECHAT_LOGIN');
}

async function poll(times = 1): Promise<void> {
  for (let i = 0; i < times; i++) await act(() => vi.advanceTimersByTimeAsync(QR_POLL_INTERVAL_MS));
  await settle();
}

const tmpUids = (path: string) => h.to(path).map((r) => r.query.tmp_uid);

describe('WeChat sign-in', () => {
  it('hides the account window and opens the QR page in a small window of its own', async () => {
    h.fake.window.visible = true;
    await openWechat();
    expect(h.fake.window.visible).toBe(false);
    expect(h.fake.windows.get(WECHAT_LOGIN_WINDOW)).toEqual({
      label: 'wxLogin',
      url: QR_PAGE,
      title: '微信登录',
      width: 365.63,
      height: 459.63,
      center: true,
      alwaysOnTop: true,
      resizable: false,
    });
    const [qr] = h.to('/accounts/get_wechat_qrcode');
    expect(qr?.query.version).toBe('1.3.2');
    expect(qr?.headers).toEqual({ 'Content-Type': 'application/json', 'Accept-Language': 'zh' });
    expect(document.getElementById('wechat-login-wait')?.textContent).toBe('等待微信登录结果');
  });

  it('keeps one tmp_uid within a visit and draws a new one for the next visit', async () => {
    await openWechat();
    await poll(3);
    const first = tmpUids('/accounts/get_wechat_qrcode')[0];
    expect(Number(first)).toBeLessThan(Date.now() / 1000);
    expect(tmpUids('/accounts/get_results_of_wxlogin')).toEqual([first, first, first]);

    h.fake.windows.delete(WECHAT_LOGIN_WINDOW);
    await poll();
    expect(subpage()).toBe('LOGIN');
    fireEvent.click(button('wechat-login'));
    await settle(30);
    const second = tmpUids('/accounts/get_wechat_qrcode')[1];
    expect(second).toBeDefined();
    expect(second).not.toBe(first);
    await poll();
    expect(tmpUids('/accounts/get_results_of_wxlogin').slice(-1)).toEqual([second]);
  });

  it('returns to LOGIN at the first poll after the user closed the QR window; the window stays hidden', async () => {
    await openWechat();
    await poll();
    expect(subpage()).toBe('WECHAT_LOGIN');
    h.fake.windows.delete(WECHAT_LOGIN_WINDOW);
    await poll();
    expect(subpage()).toBe('LOGIN');
    expect(h.fake.window.visible).toBe(false);
    const polls = h.to('/accounts/get_results_of_wxlogin').length;
    await poll(3);
    expect(h.to('/accounts/get_results_of_wxlogin')).toHaveLength(polls);
  });

  it('a scan signs in: the QR window closes, the store holds the token, the add-in hears "041" and "09"', async () => {
    await openWechat();
    results.push(() => json(SIGNED_IN));
    await poll();
    await vi.waitFor(() => expect(addinMessages()).toEqual(['041', '09']));
    expect(h.fake.windows.has(WECHAT_LOGIN_WINDOW)).toBe(false);
    expect(h.fake.store.get('token')).toBe('tok-1003');
    expect(h.fake.store.get('accountId')).toBe('1003');
    expect(subpage()).toBe('LOGIN');
  });

  it.each([
    [
      'a WeChat user without an account',
      { code: 0, message: '', data: { registration_required: true } },
      '用户尚未注册',
    ],
    ['a refusal', { code: 7, message: 'WeChat refused', data: {} }, 'WeChat refused'],
  ])('%s: notice, QR window closed, no store writes', async (_case, reply, notice) => {
    await openWechat();
    results.push(() => json(reply));
    await poll();
    expect(errorNotice()).toBe(notice);
    expect(subpage()).toBe('LOGIN');
    expect(h.fake.windows.has(WECHAT_LOGIN_WINDOW)).toBe(false);
    expect(h.fake.callsTo('set_store')).toEqual([]);
    expect(addinMessages()).toEqual([]);
  });

  it('ignores a failed poll and goes on', async () => {
    await openWechat();
    results.push(() => {
      throw new HostError('connection refused', 'http.fetch');
    });
    await poll();
    expect(subpage()).toBe('WECHAT_LOGIN');
    expect(errorNotice()).toBeNull();
    results.push(() => json(SIGNED_IN));
    await poll();
    await vi.waitFor(() => expect(h.fake.store.get('token')).toBe('tok-1003'));
  });

  it('polls every 1.5 s without waiting for a slow reply, and acts on the first result only', async () => {
    await openWechat();
    let answerFirst: (r: HttpResponse) => void = () => {};
    results.push(() => new Promise((resolve) => (answerFirst = resolve)));
    results.push(() => json(SIGNED_IN));
    await poll(2);
    // The second poll went out while the first was still waiting, and answered first.
    expect(h.to('/accounts/get_results_of_wxlogin')).toHaveLength(2);
    await vi.waitFor(() => expect(h.fake.store.get('token')).toBe('tok-1003'));
    answerFirst(json({ ...SIGNED_IN, data: { ...SIGNED_IN.data, token: 'tok-late' } }));
    await poll(2);
    expect(h.fake.store.get('token')).toBe('tok-1003');
    expect(addinMessages()).toEqual(['041', '09']);
    expect(h.to('/accounts/get_results_of_wxlogin')).toHaveLength(2);
  });

  it('opens no window when the QR request fails, and returns to LOGIN at the first poll', async () => {
    h.answer('/accounts/get_wechat_qrcode', () => {
      throw new HostError('connection refused', 'http.fetch');
    });
    await openWechat();
    expect(h.fake.windows.size).toBe(0);
    await poll();
    expect(subpage()).toBe('LOGIN');
  });
});
