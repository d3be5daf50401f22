import { act, cleanup, fireEvent, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { HostError } from '../../host';
import {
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
import { SEND_CODE_DELAY_MS } from './ForgetPasswordForm';

// Derived text of "lumora2024", computed with Node's crypto (see passwordHash.test.ts).
const DERIVED =
  '3ad07d1194ca2902fadb7fbdee03ad1f6eb5f7a4042d167270bf5bcb6d494855eee316335a6349c313547daff47d9926a7c1afb549fb754a161cf21dc3d93461';

let h: AccountHarness;

// The first render loads the page's chunk, which takes seconds on a busy machine.
vi.setConfig({ testTimeout: 20_000 });

beforeEach(() => {
  h = installAccountEnvironment();
  h.answer('/accounts/verify_code', () => json({ code: 0, message: 'Code verified' }));
  h.answer('/accounts/forget_password', () => json({ code: 0, message: 'Set password successfully' }));
});
afterEach(() => {
  cleanup();
  uninstallAccountEnvironment();
});

const subpage = () => document.querySelector('[data-page="Account"]')?.getAttribute('data-subpage');
const heading = () => document.getElementById('account-heading')?.textContent;
const successNotice = () => document.getElementById('account-success-notice')?.textContent ?? null;
const getCode = () => button('forget-password-get-code');

async function openForgetPassword(): Promise<void> {
  await mountAccount();
  fireEvent.click(button('to-password-login'));
  await settle();
  fireEvent.click(button('to-forget-password'));
  await settle();
  expect(subpage()).toBe('FORGET_PWD');
}

async function verify(account: string, code: string): Promise<void> {
  fireEvent.change(field('emailOrPhone'), { target: { value: account } });
  fireEvent.change(field('code'), { target: { value: code } });
  fireEvent.click(button('forget-password-submit'));
  await vi.waitFor(() => expect(h.to('/accounts/verify_code').length).toBeGreaterThan(0));
  await settle();
}

async function openSetPassword(): Promise<void> {
  await openForgetPassword();
  await verify('Demo@Example.com', '246810');
  expect(subpage()).toBe('SET_PWD');
}

function typePasswords(password: string, confirmation = password): void {
  fireEvent.change(field('plain_password'), { target: { value: password } });
  fireEvent.change(field('passwordConfirmation'), { target: { value: confirmation } });
}

async function confirmAndWait(): Promise<void> {
  fireEvent.click(button('set-password-submit'));
  await vi.waitFor(() => expect(h.to('/accounts/forget_password').length).toBeGreaterThan(0), { timeout: 5000 });
  await vi.waitFor(() =>
    expect(document.getElementById('set-password-submit')?.hasAttribute('disabled')).not.toBe(true),
  );
  await settle();
}

describe('reset code button', () => {
  it('starts the countdown at once and asks for the code one second after the account check', async () => {
    vi.useFakeTimers();
    await openForgetPassword();
    fireEvent.change(field('emailOrPhone'), { target: { value: 'Demo@Example.com' } });
    fireEvent.click(getCode());
    expect(getCode().textContent).toBe('剩余60秒');
    await settle();
    expect(h.accountRequests()).toMatchObject([
      { path: '/accounts/try2login_via_email_or_phone', query: { email_or_phone: 'Demo@Example.com' } },
    ]);
    await act(() => vi.advanceTimersByTimeAsync(SEND_CODE_DELAY_MS - 1));
    expect(h.to('/accounts/send_code')).toEqual([]);
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(h.to('/accounts/send_code')).toMatchObject([{ query: { email_or_phone: 'Demo@Example.com' } }]);
  });

  it.each([
    ['an unregistered account', json({ code: 0, data: { registration_required: true } }), '用户尚未注册'],
    ['a refused check', json({ code: 5, message: 'Service busy' }), 'Service busy'],
  ])('for %s starts the countdown, shows the notice and sends no code', async (_case, reply, notice) => {
    vi.useFakeTimers();
    h.answer('/accounts/try2login_via_email_or_phone', () => reply);
    await openForgetPassword();
    fireEvent.change(field('emailOrPhone'), { target: { value: '13900000009' } });
    fireEvent.click(getCode());
    await act(() => vi.advanceTimersByTimeAsync(3000));
    expect(errorNotice()).toBe(notice);
    expect(getCode().disabled).toBe(true);
    expect(h.to('/accounts/send_code')).toEqual([]);
  });

  it('with an empty account shows "Account not found" and starts nothing', async () => {
    await openForgetPassword();
    fireEvent.click(getCode());
    await settle();
    expect(errorNotice()).toBe('用户尚未注册');
    expect(getCode().disabled).toBe(false);
    expect(h.accountRequests()).toEqual([]);
  });
});

describe('code check', () => {
  it('checks the code with the lower-cased account and moves on to "Reset password"', async () => {
    await openSetPassword();
    expect(h.to('/accounts/verify_code')).toMatchObject([
      { method: 'GET', query: { version: 'v2', email_or_phone: 'demo@example.com', code: '246810' } },
    ]);
    expect(heading()).toBe('重置密码');
    expect(field('plain_password').type).toBe('password');
    expect(field('passwordConfirmation').type).toBe('password');
  });

  it('stays with the refusal shown when the code is wrong', async () => {
    h.answer('/accounts/verify_code', () => json({ code: 10, message: 'Invalid code.' }));
    await openForgetPassword();
    await verify('demo@example.com', '000000');
    expect(subpage()).toBe('FORGET_PWD');
    expect(errorNotice()).toBe('Invalid code.');
    expect(field('code').value).toBe('000000');
  });

  it('the arrow leads from "Reset password" back to "Retrieve password", then to LOGIN', async () => {
    await openSetPassword();
    fireEvent.click(screen.getByRole('button', { name: '返回' }));
    await settle();
    expect(subpage()).toBe('FORGET_PWD');
    expect(heading()).toBe('找回密码');
    fireEvent.click(screen.getByRole('button', { name: '返回' }));
    await settle();
    expect(subpage()).toBe('LOGIN');
  });
});

describe('new password', () => {
  it('sends the derived text with the carried account and code, then returns to LOGIN', async () => {
    await openSetPassword();
    typePasswords('lumora2024');
    await confirmAndWait();
    const [reset] = h.to('/accounts/forget_password');
    expect(reset).toMatchObject({ method: 'POST', query: { version: 'v2' } });
    expect(reset?.body).toEqual({ email_or_phone: 'demo@example.com', code: '246810', new_password: DERIVED });
    expect(JSON.stringify(h.requests)).not.toContain('lumora2024');
    expect(successNotice()).toBe('密码设置成功！');
    expect(subpage()).toBe('LOGIN');
  });

  it.each([
    ['too short', 'abc1234', 'abc1234'],
    ['letters only', 'abcdefgh', 'abcdefgh'],
    ['a different confirmation', 'abcd1234', 'abcd1243'],
  ])('refuses %s without sending anything', async (_case, password, confirmation) => {
    await openSetPassword();
    typePasswords(password, confirmation);
    fireEvent.click(button('set-password-submit'));
    await settle(30);
    expect(h.to('/accounts/forget_password')).toEqual([]);
    expect(subpage()).toBe('SET_PWD');
  });

  it('a refused reset (an expired code) stays on SET_PWD with the message; a second try can succeed', async () => {
    h.answer('/accounts/forget_password', () => json({ code: 10, message: 'Invalid code.' }));
    await openSetPassword();
    typePasswords('lumora2024');
    await confirmAndWait();
    expect(errorNotice()).toBe('Invalid code.');
    expect(subpage()).toBe('SET_PWD');
    expect([field('plain_password').value, field('passwordConfirmation').value]).toEqual(['', '']);
    h.answer('/accounts/forget_password', () => json({ code: 0, message: 'Set password successfully' }));
    typePasswords('lumora2025');
    fireEvent.click(button('set-password-submit'));
    await vi.waitFor(() => expect(subpage()).toBe('LOGIN'), { timeout: 5000 });
    expect(h.to('/accounts/forget_password')).toHaveLength(2);
  });

  it.each([
    ['status 429', () => text('', 429), '请求频繁'],
    [
      'a failed request',
      () => {
        throw new HostError('connection refused', 'http.fetch');
      },
      'connection refused',
    ],
  ])('%s stays on SET_PWD with both fields emptied', async (_case, answer, notice) => {
    h.answer('/accounts/forget_password', answer);
    await openSetPassword();
    typePasswords('lumora2024');
    await confirmAndWait();
    expect(errorNotice()).toBe(notice);
    expect(subpage()).toBe('SET_PWD');
    expect([field('plain_password').value, field('passwordConfirmation').value]).toEqual(['', '']);
    expect(h.fake.logs.some((line) => line.startsWith('[forget-password]'))).toBe(true);
    expect(h.fake.logs.join('\n')).not.toContain(DERIVED);
  });
});
