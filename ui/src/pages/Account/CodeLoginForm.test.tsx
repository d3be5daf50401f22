import { act, cleanup, fireEvent } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { HostError, type HttpResponse } from '../../host';
import i18n from '../../i18n';
import {
  addinMessages,
  button,
  errorNotice,
  field,
  installAccountEnvironment,
  json,
  mountAccount,
  settle,
  text,
  uninstallAccountEnvironment,
  type AccountHarness,
} from '../../test/accountHarness';

let h: AccountHarness;

// The first render loads the page's chunk, which takes seconds on a busy machine.
vi.setConfig({ testTimeout: 20_000 });

beforeEach(() => {
  h = installAccountEnvironment();
});
afterEach(async () => {
  cleanup();
  uninstallAccountEnvironment();
  await i18n.changeLanguage('zh');
});

function fill(account: string, code: string): void {
  fireEvent.change(field('emailOrPhone'), { target: { value: account } });
  fireEvent.change(field('code'), { target: { value: code } });
}

const getCode = () => button('get-code');
const submitButton = () => button('code-login-submit');

async function sequenceEnds(): Promise<void> {
  await vi.waitFor(() => expect(h.to('/accounts/try2login_via_email_or_phone').length).toBeGreaterThan(0));
  await vi.waitFor(() => expect(submitButton().disabled).toBe(false));
  await settle();
}

describe('code button', () => {
  it('with an empty account shows "Account not found", sends nothing and starts no countdown', async () => {
    await mountAccount();
    fireEvent.click(getCode());
    await settle();
    expect(errorNotice()).toBe('用户尚未注册');
    expect(h.accountRequests()).toEqual([]);
    expect(getCode().textContent).toBe('获取验证码');
    expect(getCode().disabled).toBe(false);
  });

  it('asks for a code with the account as typed, then counts down from 60 to 1 and is ready again', async () => {
    vi.useFakeTimers();
    await mountAccount();
    fireEvent.change(field('emailOrPhone'), { target: { value: 'Demo@Example.com' } });
    fireEvent.click(getCode());
    fireEvent.click(getCode());
    await settle();
    expect(h.accountRequests()).toMatchObject([
      { method: 'GET', path: '/accounts/send_code', query: { email_or_phone: 'Demo@Example.com' } },
    ]);
    expect(h.accountRequests()[0]?.headers).toEqual({ 'Accept-Language': 'zh' });

    const seen: string[] = [];
    for (let second = 0; second < 60; second++) {
      expect(getCode().disabled).toBe(true);
      seen.push(getCode().textContent ?? '');
      await act(() => vi.advanceTimersByTimeAsync(1000));
    }
    expect(seen[0]).toBe('剩余60秒');
    expect(seen[59]).toBe('剩余1秒');
    expect(new Set(seen).size).toBe(60);
    expect(getCode().textContent).toBe('获取验证码');
    expect(getCode().disabled).toBe(false);
    expect(h.to('/accounts/send_code')).toHaveLength(1);
  });

  it('in English counts the seconds down in English', async () => {
    await i18n.changeLanguage('en');
    await mountAccount();
    fireEvent.change(field('emailOrPhone'), { target: { value: '13800000002' } });
    fireEvent.click(getCode());
    await vi.waitFor(() => expect(getCode().textContent).toMatch(/^\d+ s left$/));
    expect(h.accountRequests()[0]?.headers).toEqual({ 'Accept-Language': 'en' });
  });

  it('leaves the countdown at 0 when the request fails', async () => {
    h.answer('/accounts/send_code', () => {
      throw new HostError('connection refused', 'http.fetch');
    });
    await mountAccount();
    fireEvent.change(field('emailOrPhone'), { target: { value: '13800000002' } });
    fireEvent.click(getCode());
    await vi.waitFor(() => expect(errorNotice()).toBe('connection refused'));
    expect(getCode().textContent).toBe('获取验证码');
    expect(getCode().disabled).toBe(false);
  });
});

describe('code sign-in', () => {
  it('signs in with the code, completes the sign-in, keeps both fields and saves no password', async () => {
    h.fake.window.visible = true;
    await mountAccount();
    fill('13800000002', '123456');
    fireEvent.click(submitButton());
    await sequenceEnds();

    expect(h.accountRequests()).toMatchObject([
      { path: '/accounts/try2login_via_email_or_phone', query: { email_or_phone: '13800000002' } },
      {
        method: 'POST',
        path: '/accounts/native_login',
        query: { version: 'v2' },
        body: { email_or_phone: '13800000002', code: '123456', version: '1.3.2' },
      },
    ]);
    expect(h.accountRequests()[1]?.body).not.toHaveProperty('password');
    expect(h.fake.window.visible).toBe(false);
    expect(h.fake.store.get('token')).toBe('tok-1001');
    expect(h.fake.store.get('accountId')).toBe('1001');
    expect(h.fake.store.get('downloaded_count-1001')).toBe('0');
    expect(addinMessages()).toEqual(['041', '09']);
    expect(h.fake.callsTo('set_password')).toEqual([]);
    expect(h.fake.store.has('password')).toBe(false);
    expect(field('emailOrPhone').value).toBe('13800000002');
    expect(field('code').value).toBe('123456');
  });

  it("forgets the saved password of the account signed in before, and only that one's", async () => {
    // The account before signed in with its password, which the host saved.
    h.fake.passwords.set('demo@example.com', 'derived-A');
    h.fake.store.set('email_or_phone', 'demo@example.com');
    await mountAccount();
    fill('13800000002', '123456');
    fireEvent.click(submitButton());
    await sequenceEnds();

    expect(h.fake.callsTo('complete_sign_in')).toEqual([
      { token: 'tok-1001', accountId: '1001', emailOrPhone: '13800000002' },
    ]);
    expect(h.fake.passwords.has('demo@example.com')).toBe(false);
    expect(h.fake.store.has('email_or_phone')).toBe(false);
  });

  it.each([
    // case, answers, notice
    ['status 429', { login: text('', 429) }, '请求频繁'],
    ['status 400', { login: json({ code: 10, message: 'Invalid code.' }, 400) }, '登录失败，请十分钟后再重试'],
    ['code not 0, message in the tables', { login: json({ code: 10, message: 'Invalid code.' }) }, '验证码无效。'],
    ['code not 0, message not in the tables', { login: json({ code: 9, message: 'Locked' }) }, 'Locked'],
    ['empty body', { login: text('') }, null],
    ['unregistered', { check: json({ code: 0, data: { registration_required: true } }) }, '用户尚未注册'],
    ['refused check', { check: json({ code: 10, message: 'Invalid code.' }) }, '验证码无效。'],
  ] as [string, { login?: HttpResponse; check?: HttpResponse }, string | null][])(
    '%s: the notice, both fields kept, not signed in',
    async (_case, answers, notice) => {
      if (answers.login) h.answer('/accounts/native_login', () => answers.login as HttpResponse);
      if (answers.check) h.answer('/accounts/try2login_via_email_or_phone', () => answers.check as HttpResponse);
      await mountAccount();
      fill('13800000002', '654321');
      fireEvent.click(submitButton());
      await sequenceEnds();
      expect(errorNotice()).toBe(notice);
      expect(h.to('/accounts/native_login')).toHaveLength(answers.check ? 0 : 1);
      expect(field('emailOrPhone').value).toBe('13800000002');
      expect(field('code').value).toBe('654321');
      expect(h.fake.store.has('token')).toBe(false);
      expect(addinMessages()).toEqual([]);
    },
  );

  it('logs a failed request under its scope and shows its text', async () => {
    h.answer('/accounts/native_login', () => {
      throw new HostError('timed out', 'http.fetch');
    });
    await mountAccount();
    fill('13800000002', '123456');
    fireEvent.click(submitButton());
    await sequenceEnds();
    expect(errorNotice()).toBe('timed out');
    expect(h.fake.logs.some((l) => l.startsWith('[code-login-form]') && l.includes('timed out'))).toBe(true);
  });

  it.each([
    ['+8613800000002', '123456', 'emailOrPhone'],
    ['13800000002', '', 'code'],
  ])('refuses %j / %j: outlines %s and sends nothing', async (account, code, outlined) => {
    await mountAccount();
    fill(account, code);
    fireEvent.click(submitButton());
    await vi.waitFor(() => expect(field(outlined).getAttribute('aria-invalid')).toBe('true'));
    await settle();
    expect(h.accountRequests()).toEqual([]);
  });

  it('runs one sequence for a double click', async () => {
    await mountAccount();
    fill('13800000002', '123456');
    fireEvent.click(submitButton());
    fireEvent.click(submitButton());
    await sequenceEnds();
    expect(h.to('/accounts/try2login_via_email_or_phone')).toHaveLength(1);
    expect(h.to('/accounts/native_login')).toHaveLength(1);
    expect(addinMessages()).toEqual(['041', '09']);
  });
});
