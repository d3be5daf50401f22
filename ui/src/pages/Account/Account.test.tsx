import { cleanup, fireEvent, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  button,
  errorNotice,
  field,
  installAccountEnvironment,
  mountAccount,
  settle,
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

const subpage = () => document.querySelector('[data-page="Account"]')?.getAttribute('data-subpage');
const loginType = () => document.querySelector('[data-page="Account"]')?.getAttribute('data-login-type');
const heading = () => document.getElementById('account-heading')?.textContent;
const back = () => screen.queryByRole('button', { name: '返回' });

async function click(id: string): Promise<void> {
  fireEvent.click(button(id));
  await settle();
}

describe('account page', () => {
  it('opens on the code form under "Welcome lumora", sized, centred and on top, without an arrow', async () => {
    await mountAccount();
    expect(subpage()).toBe('LOGIN');
    expect(loginType()).toBe('code');
    expect(heading()).toBe('欢迎使用 lumora');
    expect(back()).toBeNull();
    expect(h.fake.window).toMatchObject({ width: 365.63, height: 485.63, centered: 1, alwaysOnTop: true });
    for (const name of ['emailOrPhone', 'code']) expect(field(name).getAttribute('autocomplete')).toBe('off');
  });

  it('switches between the two sign-in forms, each starting afresh', async () => {
    await mountAccount();
    fireEvent.change(field('emailOrPhone'), { target: { value: 'typed@example.com' } });
    await click('to-password-login');
    expect(loginType()).toBe('password');
    expect(field('plain_password').type).toBe('password');
    expect(field('plain_password').getAttribute('autocomplete')).toBe('off');
    await click('to-code-login');
    expect(loginType()).toBe('code');
    expect(field('emailOrPhone').value).toBe('');
  });

  it.each([
    // link, form it is on, sub-page, heading
    ['to-register', 'code', 'REGISTER', '欢迎使用 lumora'],
    ['to-forget-password', 'password', 'FORGET_PWD', '找回密码'],
  ])('%s (on the %s form) leads to %s, and the arrow back to LOGIN', async (link, form, target, title) => {
    await mountAccount();
    if (form === 'password') await click('to-password-login');
    await click(link);
    expect(subpage()).toBe(target);
    expect(heading()).toBe(title);
    fireEvent.click(back() as HTMLElement);
    await settle();
    expect(subpage()).toBe('LOGIN');
    expect(loginType()).toBe(form);
  });

  it('the WeChat button leads to its sub-page, where the arrow does nothing', async () => {
    await mountAccount();
    await click('wechat-login');
    expect(subpage()).toBe('WECHAT_LOGIN');
    fireEvent.click(back() as HTMLElement);
    await settle();
    expect(subpage()).toBe('WECHAT_LOGIN');
  });

  it('closes its error notice with the close button of the notice', async () => {
    await mountAccount();
    await click('get-code');
    expect(errorNotice()).toBe('用户尚未注册');
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    await vi.waitFor(() => expect(errorNotice()).toBeNull());
  });
});
