import { act, cleanup, fireEvent } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { HostError, type HttpResponse } from '../../host';
import { defaultStore } from '../../stores';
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

// Derived text of "lumora2024", computed with Node's crypto (see passwordHash.test.ts).
const DERIVED =
  '3ad07d1194ca2902fadb7fbdee03ad1f6eb5f7a4042d167270bf5bcb6d494855eee316335a6349c313547daff47d9926a7c1afb549fb754a161cf21dc3d93461';
const TYPED = 'lumora2024';

let h: AccountHarness;

// The 12000 rounds of the password derivation run before the first request;
// on a busy machine they take seconds.
const DERIVATION = { timeout: 10_000 };
vi.setConfig({ testTimeout: 20_000 });

beforeEach(() => {
  h = installAccountEnvironment();
});
afterEach(() => {
  cleanup();
  uninstallAccountEnvironment();
});

async function openPasswordForm(): Promise<void> {
  await mountAccount();
  fireEvent.click(button('to-password-login'));
  await settle();
  expect(document.getElementById('password-login-form')).not.toBeNull();
}

function fill(account: string, password: string): void {
  fireEvent.change(field('emailOrPhone'), { target: { value: account } });
  fireEvent.change(field('plain_password'), { target: { value: password } });
}

function submit(): void {
  fireEvent.click(button('password-login-submit'));
}

/** Waits until the sign-in sequence has ended (the submit button is enabled again). */
async function sequenceEnds(): Promise<void> {
  await vi.waitFor(() => expect(h.to('/accounts/try2login_via_email_or_phone').length).toBeGreaterThan(0), DERIVATION);
  await vi.waitFor(() => expect(button('password-login-submit').disabled).toBe(false));
  await settle();
}

describe('password sign-in', () => {
  it('signs in with the derived text, completes the sign-in and saves the derived text for the host', async () => {
    h.fake.window.visible = true;
    await openPasswordForm();
    fill('Demo@Example.COM', TYPED);
    submit();
    await sequenceEnds();

    const [check, login] = h.accountRequests();
    expect(check).toMatchObject({
      method: 'GET',
      path: '/accounts/try2login_via_email_or_phone',
      query: { email_or_phone: 'demo@example.com' },
    });
    expect(check?.headers).toEqual({ 'Accept-Language': 'zh' });
    expect(login).toMatchObject({
      method: 'POST',
      path: '/accounts/native_login',
      query: { version: 'v2' },
      body: { email_or_phone: 'demo@example.com', password: DERIVED, version: '1.3.2' },
    });
    expect(login?.headers).toEqual({ 'Content-Type': 'application/json', 'Accept-Language': 'zh' });
    expect(h.accountRequests()).toHaveLength(2);

    expect(h.fake.window.visible).toBe(false);
    expect(h.fake.store.get('token')).toBe('tok-1001');
    expect(h.fake.store.get('accountId')).toBe('1001');
    expect(h.fake.store.get('downloaded_count-1001')).toBe('0');
    expect(addinMessages()).toEqual(['041', '09']);
    expect(defaultStore.token).toBe('tok-1001');
    expect(h.fake.callsTo('set_password')).toEqual([{ value: ['demo@example.com', DERIVED] }]);
    expect(h.fake.store.has('password')).toBe(false);

    // Back on LOGIN with the account kept and the password emptied.
    expect(document.querySelector('[data-subpage]')?.getAttribute('data-subpage')).toBe('LOGIN');
    expect(field('emailOrPhone').value).toBe('Demo@Example.COM');
    expect(field('plain_password').value).toBe('');
    expect(errorNotice()).toBeNull();

    // The typed password went nowhere; the derived text is in no log.
    const everything = JSON.stringify([h.requests, h.fake.calls, [...h.fake.store], h.fake.logs]);
    expect(everything).not.toContain(TYPED);
    expect(JSON.stringify(h.fake.logs)).not.toContain(DERIVED);
  });

  it.each([
    // reply of the sign-in request, notice, password emptied
    ['status 429', text('', 429), '请求频繁', true],
    ['status 400 with a refusal body', json({ code: 2, message: 'Wrong password.' }, 400), '密码错误', true],
    ['status 500', text('<html>oops</html>', 500), '密码错误', true],
    ['code not 0', json({ code: 7, message: 'Account locked' }), 'Account locked', false],
    ['empty body', text(''), null, false],
    ['no token in the reply', json({ code: 0, data: {} }), 'the sign-in reply carries no token or account id', false],
  ] as [string, HttpResponse, string | null, boolean][])(
    '%s: the notice, the password field and no sign-in',
    async (_case, reply, notice, emptied) => {
      h.answer('/accounts/native_login', () => reply);
      await openPasswordForm();
      fill('13800000001', TYPED);
      submit();
      await vi.waitFor(() => expect(h.to('/accounts/native_login')).toHaveLength(1), DERIVATION);
      await sequenceEnds();

      expect(errorNotice()).toBe(notice);
      expect(field('plain_password').value).toBe(emptied ? '' : TYPED);
      expect(field('emailOrPhone').value).toBe('13800000001');
      expect(h.fake.store.has('token')).toBe(false);
      expect(h.fake.callsTo('window.hide')).toEqual([]);
      expect(h.fake.callsTo('set_password')).toEqual([]);
      expect(addinMessages()).toEqual([]);
      if (reply.status !== 200) {
        expect(h.fake.logs.some((l) => l.startsWith('[password-login]') && l.includes(notice ?? ''))).toBe(true);
      }
    },
  );

  it.each([
    ['an unregistered account', json({ code: 0, data: { registration_required: true } }), '用户尚未注册'],
    ['a refused check', json({ code: 1, message: 'Bad input' }), 'Bad input'],
  ])('%s stops before the sign-in request', async (_case, reply, notice) => {
    h.answer('/accounts/try2login_via_email_or_phone', () => reply);
    await openPasswordForm();
    fill('nobody@example.com', TYPED);
    submit();
    await sequenceEnds();
    expect(errorNotice()).toBe(notice);
    expect(h.to('/accounts/native_login')).toEqual([]);
    expect(field('plain_password').value).toBe(TYPED);
  });

  it.each([
    ['+8613800000001', TYPED, 'emailOrPhone'],
    ['', TYPED, 'emailOrPhone'],
    ['demo@example.com', '', 'plain_password'],
  ])('refuses %j / %j: outlines %s and sends nothing', async (account, password, outlined) => {
    await openPasswordForm();
    fill(account, password);
    submit();
    await vi.waitFor(() => expect(field(outlined).getAttribute('aria-invalid')).toBe('true'));
    await settle();
    expect(h.accountRequests()).toEqual([]);
    expect(errorNotice()).toBeNull();
  });

  it('shows and logs a failed request, then lets the user try again', async () => {
    h.answer('/accounts/try2login_via_email_or_phone', () => {
      throw new HostError('connection refused', 'http.fetch');
    });
    await openPasswordForm();
    fill('demo@example.com', TYPED);
    submit();
    await sequenceEnds();
    expect(errorNotice()).toBe('connection refused');
    expect(h.fake.logs.some((l) => l.startsWith('[password-login]') && l.includes('connection refused'))).toBe(true);
    expect(JSON.stringify(h.fake.logs)).not.toContain(TYPED);
  });

  it('runs one sequence for a double click, with the button disabled while it runs', async () => {
    let release: (r: HttpResponse) => void = () => {};
    h.answer('/accounts/native_login', () => new Promise<HttpResponse>((resolve) => (release = resolve)));
    await openPasswordForm();
    fill('demo@example.com', TYPED);
    submit();
    submit();
    await vi.waitFor(() => expect(h.to('/accounts/native_login')).toHaveLength(1), DERIVATION);
    expect(button('password-login-submit').disabled).toBe(true);
    submit();
    await act(async () => release(json({ code: 0, data: { token: 'tok-1001', accountId: '1001' } })));
    await vi.waitFor(() => expect(button('password-login-submit').disabled).toBe(false));
    await settle();
    expect(h.to('/accounts/try2login_via_email_or_phone')).toHaveLength(1);
    expect(h.to('/accounts/native_login')).toHaveLength(1);
    expect(addinMessages()).toEqual(['041', '09']);
  });
});
