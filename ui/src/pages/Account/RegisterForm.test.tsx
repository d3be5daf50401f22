import { act, cleanup, fireEvent } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { HostError, type HttpResponse } from '../../host';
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
import { SIGN_IN_DELAY_MS } from './RegisterForm';

let h: AccountHarness;

// The first render loads the page's chunk, which takes seconds on a busy machine.
vi.setConfig({ testTimeout: 20_000 });

const NEW_ACCOUNT = { code: 0, data: { registration_required: true } };
const REGISTERED = { code: 0, message: 'Register successfully', data: { accountId: '1004' } };
const NEW_SIGN_IN = { code: 0, message: '', data: { token: 'tok-1004', accountId: '1004' } };

beforeEach(() => {
  h = installAccountEnvironment();
  h.answer('/accounts/try2login_via_email_or_phone', () => json(NEW_ACCOUNT));
  h.answer('/accounts/register', () => json(REGISTERED));
  h.answer('/accounts/native_login', () => json(NEW_SIGN_IN));
});
afterEach(() => {
  cleanup();
  uninstallAccountEnvironment();
});

const subpage = () => document.querySelector('[data-page="Account"]')?.getAttribute('data-subpage');
const successNotice = () => document.getElementById('account-success-notice')?.textContent ?? null;
const submitButton = () => button('register-submit');
const values = () => ['emailOrPhone', 'code', 'invitation_code'].map((name) => field(name).value);

async function openRegister(): Promise<void> {
  await mountAccount();
  fireEvent.click(button('to-register'));
  await settle();
  expect(subpage()).toBe('REGISTER');
}

function fill(account: string, code: string, invitation = ''): void {
  fireEvent.change(field('emailOrPhone'), { target: { value: account } });
  fireEvent.change(field('code'), { target: { value: code } });
  fireEvent.change(field('invitation_code'), { target: { value: invitation } });
}

async function submitAndWait(): Promise<void> {
  fireEvent.click(submitButton());
  await vi.waitFor(() => expect(h.to('/accounts/try2login_via_email_or_phone').length).toBeGreaterThan(0));
  await vi.waitFor(() => expect(document.getElementById('register-submit')?.hasAttribute('disabled')).not.toBe(true));
  await settle();
}

describe('registration', () => {
  it('registers, signs in with the same code and hides the window; no invitation_code when none typed', async () => {
    h.fake.window.visible = true;
    await openRegister();
    fill('New.User@Example.com', '654321');
    await submitAndWait();

    expect(h.accountRequests()).toMatchObject([
      {
        method: 'GET',
        path: '/accounts/try2login_via_email_or_phone',
        query: { email_or_phone: 'new.user@example.com' },
      },
      { method: 'POST', path: '/accounts/register' },
      { method: 'POST', path: '/accounts/native_login', query: { version: 'v2' } },
    ]);
    const [, registration, signIn] = h.accountRequests();
    expect(registration?.body).toEqual({ email_or_phone: 'new.user@example.com', code: '654321' });
    expect(registration?.body).not.toHaveProperty('invitation_code');
    expect(registration?.headers).toEqual({ 'Content-Type': 'application/json', 'Accept-Language': 'zh' });
    expect(signIn?.body).toEqual({ email_or_phone: 'new.user@example.com', code: '654321', version: '1.3.2' });

    expect(successNotice()).toBe('注册成功！');
    expect(h.fake.window.visible).toBe(false);
    expect(h.fake.store.get('token')).toBe('tok-1004');
    expect(h.fake.store.get('accountId')).toBe('1004');
    expect(addinMessages()).toEqual(['041', '09']);
    expect(subpage()).toBe('LOGIN');
  });

  it('"Register successfully!" goes with the window the sign-in hides: not there when it is next shown', async () => {
    let visibility: DocumentVisibilityState = 'visible';
    vi.spyOn(document, 'visibilityState', 'get').mockImplementation(() => visibility);
    const setVisibility = (state: DocumentVisibilityState): void => {
      visibility = state;
      document.dispatchEvent(new Event('visibilitychange'));
    };
    h.fake.handle('window.hide', () => {
      h.fake.window.visible = false;
      setVisibility('hidden');
      return null;
    });
    await openRegister();
    fill('13900000009', '654321');
    await submitAndWait();
    expect(h.fake.store.get('token')).toBe('tok-1004');
    await vi.waitFor(() => expect(successNotice()).toBeNull());

    // Days later the add-in shows the window again.
    act(() => setVisibility('visible'));
    await settle();
    expect(successNotice()).toBeNull();
  });

  it('sends the invitation code when one is typed', async () => {
    await openRegister();
    fill('13900000009', '654321', 'INVITE-7');
    await submitAndWait();
    expect(h.to('/accounts/register')[0]?.body).toEqual({
      email_or_phone: '13900000009',
      code: '654321',
      invitation_code: 'INVITE-7',
    });
  });

  it('waits 100 ms after the success notice before signing in', async () => {
    vi.useFakeTimers();
    await openRegister();
    fill('13900000009', '654321');
    fireEvent.click(submitButton());
    // Only the host's answers run here (no timers), until the registration is through.
    for (let round = 0; round < 20 && successNotice() === null; round++) await settle();
    expect(h.to('/accounts/register')).toHaveLength(1);
    expect(successNotice()).toBe('注册成功！');
    await act(() => vi.advanceTimersByTimeAsync(SIGN_IN_DELAY_MS - 1));
    expect(h.to('/accounts/native_login')).toHaveLength(0);
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(h.to('/accounts/native_login')).toHaveLength(1);
  });

  it('refuses an account that exists with "Account existed", sending no registration', async () => {
    h.answer('/accounts/try2login_via_email_or_phone', () => json({ code: 0, data: { registration_required: false } }));
    await openRegister();
    fill('demo@example.com', '654321');
    await submitAndWait();
    expect(errorNotice()).toBe('账号已存在');
    expect(h.to('/accounts/register')).toEqual([]);
    expect(values()).toEqual(['demo@example.com', '654321', '']);
  });

  it('outlines broken fields and sends nothing', async () => {
    await openRegister();
    fill('+8613900000009', '');
    fireEvent.click(submitButton());
    await settle(30);
    expect(h.accountRequests()).toEqual([]);
    expect(field('emailOrPhone').getAttribute('aria-invalid')).toBe('true');
    expect(field('code').getAttribute('aria-invalid')).toBe('true');
    expect(field('invitation_code').getAttribute('aria-invalid')).toBe('false');
  });

  it.each<[string, Record<string, () => HttpResponse>, string, 'kept' | 'emptied', boolean]>([
    // case, answers, notice, fields, signed in
    [
      'account check refused',
      { try2: () => json({ code: 5, message: 'Service busy' }) },
      'Service busy',
      'kept',
      false,
    ],
    ['registration status 429', { register: () => text('', 429) }, '请求频繁', 'emptied', false],
    [
      'registration refused',
      { register: () => json({ code: 10, message: 'Invalid code.' }) },
      'Invalid code.',
      'kept',
      false,
    ],
    [
      'registration 500 without an envelope',
      { register: () => text('<html>oops</html>', 500) },
      // What failed is logged; the user reads it in the page's language, not the developer's text.
      '网络错误，请重试。',
      'emptied',
      false,
    ],
    ['sign-in status 429', { login: () => text('', 429) }, '请求频繁', 'emptied', false],
    ['sign-in status 500', { login: () => text('', 500) }, '登录失败，请十分钟后再重试', 'emptied', false],
    // A refusal of the sign-in goes through the string tables.
    ['sign-in refused', { login: () => json({ code: 10, message: 'Invalid code.' }) }, '验证码无效。', 'kept', false],
  ])('%s: shows the refusal, fields %s', async (_case, answers, notice, fields, _signedIn) => {
    if (answers.try2) h.answer('/accounts/try2login_via_email_or_phone', answers.try2);
    if (answers.register) h.answer('/accounts/register', answers.register);
    if (answers.login) h.answer('/accounts/native_login', answers.login);
    await openRegister();
    fill('13900000009', '654321', 'INVITE-7');
    await submitAndWait();
    expect(errorNotice()).toContain(notice);
    expect(values()).toEqual(fields === 'kept' ? ['13900000009', '654321', 'INVITE-7'] : ['', '', '']);
    expect(h.fake.store.has('token')).toBe(false);
    expect(addinMessages()).toEqual([]);
    expect(subpage()).toBe('REGISTER');
    expect(submitButton().disabled).toBe(false);
  });

  it('shows the text of a failed request, logs it under "register" and empties the fields', async () => {
    h.answer('/accounts/register', () => {
      throw new HostError('connection refused', 'http.fetch');
    });
    await openRegister();
    fill('13900000009', '654321');
    await submitAndWait();
    expect(errorNotice()).toBe('connection refused');
    expect(values()).toEqual(['', '', '']);
    expect(h.fake.logs.some((line) => line.startsWith('[register]') && line.includes('connection refused'))).toBe(true);
  });
});

describe('registration code button', () => {
  it('with an empty account shows "Account not found" and sends nothing', async () => {
    await openRegister();
    fireEvent.click(button('register-get-code'));
    await settle();
    expect(errorNotice()).toBe('用户尚未注册');
    expect(h.accountRequests()).toEqual([]);
    expect(button('register-get-code').disabled).toBe(false);
  });

  it('starts the countdown as the request leaves, before the service answers', async () => {
    h.answer('/accounts/send_code', () => new Promise<HttpResponse>(() => {}));
    await openRegister();
    fireEvent.change(field('emailOrPhone'), { target: { value: 'Someone@Example.com' } });
    fireEvent.click(button('register-get-code'));
    await settle();
    expect(h.to('/accounts/send_code')).toMatchObject([{ query: { email_or_phone: 'Someone@Example.com' } }]);
    expect(button('register-get-code').disabled).toBe(true);
    expect(button('register-get-code').textContent).toBe('剩余60秒');
    expect(button('register-get-code').querySelector('[aria-live="polite"]')).not.toBeNull();
  });
});
