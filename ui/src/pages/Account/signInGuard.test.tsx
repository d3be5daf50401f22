import { cleanup, fireEvent } from '@testing-library/react';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import {
  button,
  field,
  installAccountEnvironment,
  json,
  mountAccount,
  settle,
  SIGNED_IN,
  uninstallAccountEnvironment,
  type AccountHarness,
} from '../../test/accountHarness';

let h: AccountHarness;

// The first render loads the page's chunk, which takes seconds on a busy machine.
vi.setConfig({ testTimeout: 20_000 });

beforeEach(() => {
  h = installAccountEnvironment();
});
afterEach(() => {
  cleanup();
  uninstallAccountEnvironment();
});

it('runs one sign-in at a time across the forms: a sign-in left running blocks the other form', async () => {
  let release: () => void = () => {};
  h.answer('/accounts/native_login', () => new Promise((resolve) => (release = () => resolve(json(SIGNED_IN)))));
  await mountAccount();
  fireEvent.click(button('to-password-login'));
  await settle();
  fireEvent.change(field('emailOrPhone'), { target: { value: 'demo@example.com' } });
  fireEvent.change(field('plain_password'), { target: { value: 'lumora2024' } });
  fireEvent.click(button('password-login-submit'));
  await expect.poll(() => h.to('/accounts/native_login').length, { timeout: 20000 }).toBe(1);

  // The user leaves the password form while its sign-in runs and submits the code form.
  fireEvent.click(button('to-code-login'));
  await settle();
  expect(button('code-login-submit').disabled).toBe(true);
  fireEvent.change(field('emailOrPhone'), { target: { value: '13800000002' } });
  fireEvent.change(field('code'), { target: { value: '123456' } });
  fireEvent.submit(document.getElementById('code-login-form')!);
  await settle(30);
  expect(h.to('/accounts/native_login')).toHaveLength(1);

  release();
  await expect.poll(() => button('code-login-submit').disabled, { timeout: 20000 }).toBe(false);
});
