import { act, cleanup, fireEvent, screen } from '@testing-library/react';
import { useLocation, useNavigationType } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { HostError } from '../../host';
import { QR_POLL_INTERVAL_MS } from '../../hooks/useQrWindowPolling';
import { MESSAGE_WRAPPER_ID } from '../../notices';
import { defaultStore } from '../../stores';
import {
  button,
  installAccountEnvironment,
  json,
  settle,
  uninstallAccountEnvironment,
  type AccountHarness,
  type RecordedRequest,
} from '../../test/accountHarness';
import { renderRoute } from '../../test/renderRoute';

// Derived text of "lumora2024", computed with Node's crypto (see passwordHash.test.ts).
const DERIVED =
  '3ad07d1194ca2902fadb7fbdee03ad1f6eb5f7a4042d167270bf5bcb6d494855eee316335a6349c313547daff47d9926a7c1afb549fb754a161cf21dc3d93461';
const TOKEN = 'tok-1001';

const DEMO = {
  nickname: 'Demo User',
  email: 'demo@example.com' as string | null,
  phone_number: '+8613800000001' as string | null,
  wechat_unionid: null as string | null,
  headimg_key: null,
  headimgurl: '',
};

let h: AccountHarness;

// The first render loads the page's chunk, which takes seconds on a busy machine.
vi.setConfig({ testTimeout: 20_000 });
let profile: typeof DEMO;

beforeEach(() => {
  h = installAccountEnvironment();
  profile = { ...DEMO };
  h.answer('/profiles/', () => json(profile));
  h.answer('/accounts/is_password_set', () => json({ code: 12, message: 'Password not set' }));
  h.answer('/accounts/verify_code', () => json({ code: 0, message: 'Code verified' }));
  h.answer('/accounts/set_password', () => json({ code: 0, message: 'Set password successfully' }));
  h.answer('/profiles/change_email_or_phone', () => json({ code: 0, message: 'Set successfully!' }));
  // The sign-in watcher's check of the token.
  h.answer('/accounts/quick_verify_token/', () => json({ code: 0, data: { result: 'True' } }));
  // Signed in: the token is in the local store (the host answers a read of a
  // missing token with "logout") and in the profile store.
  h.fake.store.set('token', TOKEN);
  defaultStore.token = TOKEN;
});
afterEach(() => {
  cleanup();
  document.getElementById(MESSAGE_WRAPPER_ID)?.remove();
  uninstallAccountEnvironment();
});

async function mountProfile(): Promise<void> {
  await renderRoute('/5');
  await settle(30);
}

const row = (id: string) => document.querySelector(`[data-row="${id}"] [data-value]`)?.textContent;
const menu = () => document.querySelector('[data-accounts-menu]')?.getAttribute('data-accounts-menu');
const notices = () =>
  Array.from(document.querySelectorAll(`#${MESSAGE_WRAPPER_ID} [data-notice]`), (n) => n.textContent);
const input = (id: string) => document.getElementById(id) as HTMLInputElement;
const marked = (id: string) => input(id).getAttribute('aria-invalid') === 'true';
const crumb = () => document.querySelector('[aria-current="step"]')?.textContent;

function type(id: string, value: string): void {
  fireEvent.change(input(id), { target: { value } });
}

async function click(id: string, rounds = 30): Promise<void> {
  fireEvent.click(button(id));
  await settle(rounds);
}

const sentWith = (r: RecordedRequest | undefined) => r?.headers.Authorization;

/** Where the window's router is, and how it got there. */
function Where() {
  const location = useLocation();
  const type = useNavigationType();
  return <output data-testid="where">{`${location.pathname} ${type}`}</output>;
}
const where = () => screen.getByTestId('where').textContent;
const storeReads = () => h.fake.callsTo('get_store').map((args) => (args as { key: string }).key);

describe('profile page', () => {
  it.each<[string, (() => void) | null]>([
    ['nobody is signed in as it mounts', null],
    ['"logout" arrives while it is shown', () => h.fake.fire('logout', { message: 'You are logged out' })],
    [
      'the status watcher empties the token while it is shown',
      () => {
        h.fake.store.delete('token');
        defaultStore.token = '';
      },
    ],
  ])(
    'leaves for the account page in place of itself when %s',
    async (_case, signOut) => {
      if (!signOut) {
        h.fake.store.delete('token');
        defaultStore.token = '';
      }
      await renderRoute('/5', undefined, <Where />);
      await settle(30);
      if (signOut) {
        expect(document.querySelector('[data-page="Profile"]')).not.toBeNull();
        act(signOut);
      }
      await vi.waitFor(() => expect(document.querySelector('[data-page="Account"]')).not.toBeNull(), {
        timeout: 15_000,
      });
      // The history holds no signed-out profile to come back to.
      expect(where()).toBe('/4 REPLACE');
    },
    30_000,
  );

  it('reads no account\'s own keys without a token: the signed-out account\'s "Set" never shows', async () => {
    h.fake.store.delete('token');
    defaultStore.token = '';
    h.fake.store.set('accountId', '1001');
    h.fake.store.set('passwordSet-1001', '1');
    await renderRoute('/5');
    await settle(30);
    await vi.waitFor(() => expect(document.querySelector('[data-page="Account"]')).not.toBeNull(), {
      timeout: 15_000,
    });
    expect(storeReads()).not.toContain('accountId');
    expect(storeReads()).not.toContain('passwordSet-1001');
  }, 30_000);

  it('switches to the account page when nobody is signed in', async () => {
    h.fake.store.delete('token');
    defaultStore.token = '';
    await renderRoute('/5');
    await vi.waitFor(() => expect(document.querySelector('[data-page="Account"]')).not.toBeNull(), {
      timeout: 15_000,
    });
    // Two page chunks load here, which takes a while on a busy machine.
  }, 30_000);

  it('stays when the sign-in is only in the local store', async () => {
    defaultStore.token = '';
    await mountProfile();
    await vi.waitFor(() => expect(row('email')).toBe('demo@example.com'));
    expect(document.querySelector('[data-page="Profile"]')).not.toBeNull();
  });

  it('shows the account: avatar text, nickname, masked phone, e-mail, WeChat not bound', async () => {
    await mountProfile();
    expect(document.getElementById('profile-nickname')?.textContent).toBe('Demo User');
    expect(document.getElementById('profile-avatar')?.textContent).toBe('LUMORA');
    expect(row('password')).toBe('未设置');
    expect(row('phone')).toBe('+86138****0001');
    expect(row('email')).toBe('demo@example.com');
    expect(row('wechat')).toBe('未设置');
    expect(button('wechat-bind-toggle').textContent).toBe('绑定');
    expect(sentWith(h.to('/accounts/is_password_set')[0])).toBe(`Token ${TOKEN}`);
    expect(h.fake.store.has('passwordSet')).toBe(false);
  });

  it('takes the account\'s own stored "passwordSet" without asking the service', async () => {
    h.fake.store.set('accountId', '1001');
    h.fake.store.set('passwordSet-1001', '1');
    await mountProfile();
    expect(row('password')).toBe('已设置');
    expect(h.to('/accounts/is_password_set')).toEqual([]);
  });

  it.each<[Record<string, string>, string]>([
    // [what the store holds, why it is not this account's yes]
    [{ accountId: '1002', passwordSet: '1' }, 'the old single key, written for whoever was signed in'],
    [{ accountId: '1002', passwordSet: '1', 'passwordSet-1001': '1' }, "another account's own key"],
    [{ passwordSet: '1' }, 'the old key with no account id stored'],
  ])('a second account does not show "Set" from %o (%s)', async (stored, _why) => {
    for (const [key, value] of Object.entries(stored)) h.fake.store.set(key, value);
    await mountProfile();
    expect(row('password')).toBe('未设置');
    expect(h.to('/accounts/is_password_set')).toHaveLength(1);
  });

  it('remembers a password the service reports, for this account', async () => {
    h.fake.store.set('accountId', '1002');
    h.answer('/accounts/is_password_set', () => json({ code: 0, message: 'Password set' }));
    await mountProfile();
    expect(row('password')).toBe('已设置');
    expect(h.fake.store.get('passwordSet-1002')).toBe('1');
    expect(h.fake.store.get('passwordSet')).toBe('1');
  });
});

describe('password change', () => {
  async function verified(): Promise<void> {
    await mountProfile();
    await click('change-password');
    expect(crumb()).toBe('请先验证邮箱 / 手机号');
    type('change-password-verify-emailOrPhone', 'demo@example.com');
    await click('change-password-verify-send');
    type('change-password-verify-code', '246810');
    await click('change-password-verify-submit');
  }

  it("refuses to send a code to a value that is not the user's", async () => {
    await mountProfile();
    await click('change-password');
    type('change-password-verify-emailOrPhone', 'someone@example.com');
    await click('change-password-verify-send');
    expect(marked('change-password-verify-emailOrPhone')).toBe(true);
    expect(h.to('/accounts/send_code')).toEqual([]);
  });

  it('verifies the code, then sets the derived password with the kept value and code', async () => {
    await verified();
    expect(h.to('/accounts/send_code')).toMatchObject([{ query: { email_or_phone: 'demo@example.com' } }]);
    expect(sentWith(h.to('/accounts/send_code')[0])).toBeUndefined();
    expect(h.to('/accounts/verify_code')).toMatchObject([
      { query: { version: 'v2', email_or_phone: 'demo@example.com', code: '246810' } },
    ]);
    expect(notices()).toContain('verified');
    expect(crumb()).toBe('设置新密码');

    type('change-password-plain_password', 'lumora2024');
    type('change-password-passwordConfirmation', 'lumora2024');
    fireEvent.click(button('change-password-submit'));
    await vi.waitFor(() => expect(menu()).toBe(String(4)), { timeout: 5000 });
    await settle();
    const [request] = h.to('/accounts/set_password');
    expect(request).toMatchObject({ method: 'POST', query: { version: 'v2' } });
    expect(request?.body).toEqual({ email_or_phone: 'demo@example.com', new_password: DERIVED, code: '246810' });
    expect(sentWith(request)).toBe(`Token ${TOKEN}`);
    expect(notices()).toContain('密码设置成功！');
    expect(row('password')).toBe('已设置');
    expect(h.fake.store.get('passwordSet')).toBe('1');
  });

  it('a wrong code marks the code field and stays on the first step', async () => {
    h.answer('/accounts/verify_code', () => json({ code: 10, message: 'Invalid code.' }));
    await verified();
    expect(marked('change-password-verify-code')).toBe(true);
    expect(crumb()).toBe('请先验证邮箱 / 手机号');
    expect(document.querySelector('[data-waiting="true"]')).toBeNull();
  });

  it('status 429 shows "Too many requests" and returns to the main view', async () => {
    h.answer('/accounts/set_password', () => json({}, 429));
    await verified();
    type('change-password-plain_password', 'lumora2024');
    type('change-password-passwordConfirmation', 'lumora2024');
    fireEvent.click(button('change-password-submit'));
    await vi.waitFor(() => expect(menu()).toBe(String(4)), { timeout: 5000 });
    expect(notices()).toContain('请求频繁');
    expect(row('password')).toBe('未设置');
  });
});

describe('phone and e-mail change', () => {
  it('verifies the old phone, then asks for the new one with empty fields', async () => {
    await mountProfile();
    await click('change-phone');
    expect(crumb()).toBe('验证原手机号');
    expect(input('change-contact-old').value).toBe('138****0001');
    expect(input('change-contact-old').readOnly).toBe(true);
    await click('change-contact-send');
    expect(h.to('/accounts/send_code')).toMatchObject([{ query: { email_or_phone: '13800000001' } }]);
    type('change-contact-code', '111111');
    await click('change-contact-submit');
    expect(h.to('/accounts/verify_code')).toMatchObject([{ query: { email_or_phone: '13800000001', code: '111111' } }]);
    expect(crumb()).toBe('设置新手机号');
    expect(input('change-contact-new').value).toBe('');
    expect(input('change-contact-code').value).toBe('');
    expect(button('change-contact-submit').textContent).toBe('确认');
    expect(button('change-contact-send').disabled).toBe(false);
    expect(h.to('/profiles/change_email_or_phone')).toEqual([]);

    for (const rejected of ['16912345678', '139,2345678']) {
      type('change-contact-new', rejected);
      await click('change-contact-send');
    }
    expect(h.to('/accounts/send_code')).toHaveLength(1);

    type('change-contact-new', '13912345678');
    await click('change-contact-send');
    type('change-contact-code', '222222');
    profile = { ...profile, phone_number: '+8613912345678' };
    await click('change-contact-submit');
    expect(h.to('/profiles/change_email_or_phone')).toMatchObject([
      { body: { email_or_phone: '13912345678', code: '222222' }, headers: { Authorization: `Token ${TOKEN}` } },
    ]);
    expect(menu()).toBe('4');
    expect(notices()).toContain('设置成功！');
    await vi.waitFor(() => expect(row('phone')).toBe('+86139****5678'));
  });

  it('verifies an old e-mail address stored with capitals (the form sends it lower-cased)', async () => {
    profile = { ...profile, email: 'Demo.User@Example.COM' };
    await mountProfile();
    await click('change-email');
    expect(crumb()).toBe('验证原邮箱');
    expect(input('change-contact-old').value).toBe('Demo.User@Example.COM');
    await click('change-contact-send');
    expect(h.to('/accounts/send_code')).toHaveLength(1);
    type('change-contact-code', '555555');
    await click('change-contact-submit');
    expect(h.to('/accounts/verify_code')).toMatchObject([
      { query: { email_or_phone: 'demo.user@example.com', code: '555555' } },
    ]);
    expect(crumb()).toBe('设置新邮箱');
  });

  it('a double press of "Confirm" verifies and changes once, with one notice', async () => {
    profile = { ...profile, email: null };
    await mountProfile();
    await click('change-email');
    type('change-contact-new', 'new@example.com');
    type('change-contact-code', '333333');
    fireEvent.click(button('change-contact-submit'));
    fireEvent.click(button('change-contact-submit'));
    await settle(60);
    await vi.waitFor(() => expect(menu()).toBe('4'));
    await settle(30);
    expect(h.to('/accounts/verify_code')).toHaveLength(1);
    expect(h.to('/profiles/change_email_or_phone')).toHaveLength(1);
    expect(notices().filter((n) => n === '设置成功！')).toHaveLength(1);
  });

  it('sets a first e-mail address directly in set-new mode; a refusal marks the code field', async () => {
    profile = { ...profile, email: null };
    h.answer('/profiles/change_email_or_phone', () => json({ code: 4, message: 'Account existed' }));
    await mountProfile();
    expect(row('email')).toBe('未设置');
    await click('change-email');
    expect(crumb()).toBe('设置新邮箱');
    type('change-contact-new', 'new@example.com');
    type('change-contact-code', '333333');
    await click('change-contact-submit');
    expect(h.to('/profiles/change_email_or_phone')).toHaveLength(1);
    expect(marked('change-contact-code')).toBe(true);
    expect(menu()).toBe('2');
  });
});

describe('WeChat row', () => {
  const bound = () => {
    profile = { ...profile, wechat_unionid: 'wx-union-0001' };
  };

  it.each([
    // code, status, notice
    [0, 200, 'Unbind Successfully'],
    [0, 202, 'Other Error'],
    [23, 200, 'Wechat is not bound yet'],
    [5, 200, 'Other Error'],
  ])('unbind answered with code %i and status %i shows "%s"', async (code, status, notice) => {
    vi.useFakeTimers();
    bound();
    h.answer('/auth_providers/unbind_wechat', () => json({ code, message: 'x' }, status));
    await mountProfile();
    expect(row('wechat')).toBe('Demo User');
    await click('wechat-bind-toggle', 5);
    expect(button('wechat-bind-toggle').disabled).toBe(true);
    await act(() => vi.advanceTimersByTimeAsync(99));
    expect(h.to('/auth_providers/unbind_wechat')).toEqual([]);
    const fetches = h.to('/profiles/').length;
    await act(() => vi.advanceTimersByTimeAsync(1));
    await settle(30);
    const [request] = h.to('/auth_providers/unbind_wechat');
    expect(sentWith(request)).toBe(`Token ${TOKEN}`);
    expect(request?.query.tmp_uid).toMatch(/^\d+$/);
    expect(notices()).toEqual([
      { 'Unbind Successfully': '解绑成功', 'Wechat is not bound yet': '尚未绑定微信', 'Other Error': '其他错误' }[
        notice
      ],
    ]);
    expect(h.to('/profiles/').length).toBeGreaterThan(fetches);
    expect(button('wechat-bind-toggle').disabled).toBe(false);
  });

  describe('binding', () => {
    const NO_RESULT = { code: 0, message: 'No result', data: null };
    let results: ReturnType<typeof json>[];

    beforeEach(() => {
      results = [];
      h.answer('/auth_providers/bind_wechat_qrcode', () =>
        json({ code: 0, data: { qrcode: 'http://wx.test/bind' }, qrcode: 'http://wx.test/bind' }),
      );
      h.answer('/auth_providers/get_results_of_wxbind', () => results.shift() ?? json(NO_RESULT));
    });

    async function startBinding(): Promise<void> {
      vi.useFakeTimers();
      await mountProfile();
      await click('wechat-bind-toggle');
      expect(crumb()).toBe('请先验证邮箱 / 手机号');
      type('wechat-bind-emailOrPhone', '13900000000');
      await click('wechat-bind-send');
      expect(marked('wechat-bind-emailOrPhone')).toBe(true);
      expect(h.to('/accounts/send_code')).toEqual([]);
      type('wechat-bind-emailOrPhone', '13800000001');
      await click('wechat-bind-send');
      type('wechat-bind-code', '444444');
      await click('wechat-bind-submit');
      expect(document.querySelector('[data-waiting="true"]')).not.toBeNull();
      await act(() => vi.advanceTimersByTimeAsync(100));
      await settle(30);
    }

    it('opens the QR window after the code check; a scan binds, closes the window and shows the nickname', async () => {
      await startBinding();
      const [qr] = h.to('/auth_providers/bind_wechat_qrcode');
      expect(sentWith(qr)).toBe(`Token ${TOKEN}`);
      expect(h.fake.windows.get('wxBind')).toMatchObject({
        url: 'http://wx.test/bind',
        title: '微信绑定',
        width: 365.63,
        height: 459.63,
        center: true,
        alwaysOnTop: true,
        resizable: false,
      });
      await act(() => vi.advanceTimersByTimeAsync(QR_POLL_INTERVAL_MS));
      await settle();
      expect(menu()).toBe('3');
      bound();
      results.push(json({ code: 0, message: 'Bind successfully', data: {} }));
      await act(() => vi.advanceTimersByTimeAsync(QR_POLL_INTERVAL_MS));
      await settle(30);
      const polls = h.to('/auth_providers/get_results_of_wxbind');
      expect(polls.map((p) => p.query.tmp_uid)).toEqual([qr?.query.tmp_uid, qr?.query.tmp_uid]);
      expect(sentWith(polls[0])).toBeUndefined();
      expect(h.fake.windows.has('wxBind')).toBe(false);
      expect(notices()).toContain('设置成功！');
      expect(menu()).toBe('4');
      expect(row('wechat')).toBe('Demo User');
      expect(button('wechat-bind-toggle').textContent).toBe('解绑');
    });

    it('returns to the main view without a notice when the QR window is closed', async () => {
      await startBinding();
      h.fake.windows.delete('wxBind');
      await act(() => vi.advanceTimersByTimeAsync(QR_POLL_INTERVAL_MS));
      await settle(30);
      expect(menu()).toBe('4');
      expect(notices()).toEqual([]);
      expect(button('wechat-bind-toggle').disabled).toBe(false);
    });

    it.each([
      [
        'an unreachable service',
        () => {
          throw new HostError('connection refused', 'http.fetch');
        },
      ],
      ['a reply without a QR address', () => json({ code: 0, data: {} })],
    ])('a failed QR request (%s) shows the network-error notice and returns to the main view', async (_, answer) => {
      h.answer('/auth_providers/bind_wechat_qrcode', answer);
      await startBinding();
      expect(h.to('/auth_providers/bind_wechat_qrcode')).toHaveLength(1);
      expect(h.fake.windows.has('wxBind')).toBe(false);
      expect(notices()).toEqual(['网络错误，请重试。']);
      expect(menu()).toBe('4');
      expect(button('wechat-bind-toggle').disabled).toBe(false);
    });

    it("a refused binding shows the service's message", async () => {
      await startBinding();
      results.push(json({ code: 24, message: 'This WeChat account is already bound to another account.' }));
      await act(() => vi.advanceTimersByTimeAsync(QR_POLL_INTERVAL_MS));
      await settle(30);
      expect(notices()).toEqual(['This WeChat account is already bound to another account.']);
      expect(menu()).toBe('4');
    });
  });
});

describe('avatar', () => {
  const PNG_MAGIC = [0x89, 0x50, 0x4e, 0x47];
  let decodable: boolean;

  beforeEach(() => {
    decodable = true;
    vi.stubGlobal('createImageBitmap', async () => {
      if (!decodable) throw new Error('not a picture');
      return { close: () => {} };
    });
    URL.createObjectURL = vi.fn(() => 'blob:local-avatar');
    URL.revokeObjectURL = vi.fn();
    h.answer('/profiles/update_headimg_via_form', () => json({ code: 0, message: 'Uploaded' }));
  });

  function choose(name: string, size: number): void {
    const bytes = new Uint8Array(size);
    bytes.set(PNG_MAGIC);
    const file = new File([bytes], name, { type: 'image/png' });
    fireEvent.change(input('profile-avatar-file'), { target: { files: [file] } });
  }

  it('ignores a file over 5 MiB', async () => {
    await mountProfile();
    choose('big.png', 6 * 1024 * 1024);
    await settle(30);
    expect(h.to('/profiles/update_headimg_via_form')).toEqual([]);
    expect(notices()).toEqual([]);
  });

  it('uploads a 1 MiB PNG as "tmp.png", shows it at once and tells the user', async () => {
    await mountProfile();
    const fetches = h.to('/profiles/').length;
    choose('My.Photo.png', 1024 * 1024);
    // Reading and encoding a megabyte takes a moment in the test environment.
    await vi.waitFor(() => expect(notices()).toEqual(['上传中，请稍后查看。']), { timeout: 5000 });
    const [upload] = h.to('/profiles/update_headimg_via_form');
    expect(upload?.headers).toEqual({ Authorization: `Token ${TOKEN}` });
    const body = upload?.body as {
      type: string;
      fields: { name: string; fileName: string; mime: string; base64: string }[];
    };
    expect(body.fields).toHaveLength(1);
    expect(body.fields[0]).toMatchObject({ name: 'file', fileName: 'tmp.png', mime: 'image/*' });
    expect(atob(body.fields[0]!.base64)).toHaveLength(1024 * 1024);
    expect(h.to('/profiles/').length).toBeGreaterThan(fetches);
    expect(document.querySelector('[data-source="local"] img')?.getAttribute('src')).toBe('blob:local-avatar');
  });

  it('refuses a file that does not decode as a picture', async () => {
    decodable = false;
    await mountProfile();
    choose('fake.png', 1000);
    await vi.waitFor(() => expect(notices()).toHaveLength(1));
    expect(notices()[0]).toContain('fake.png');
    expect(h.to('/profiles/update_headimg_via_form')).toEqual([]);
  });

  it('reports a refused upload instead of success and drops the local picture', async () => {
    h.answer('/profiles/update_headimg_via_form', () => json({ code: 413, message: 'Too large' }, 413));
    await mountProfile();
    choose('a.jpg', 1000);
    await vi.waitFor(() => expect(notices()).toHaveLength(1));
    expect(document.querySelector('[data-notice="error"]')).not.toBeNull();
    expect(document.querySelector('[data-source="local"]')).toBeNull();
  });
});

it('"show_profile_window" with "P1" selects the accounts entry', async () => {
  await mountProfile();
  act(() => h.fake.fire('show_profile_window', 'P1'));
  expect(document.querySelector('[data-page="Profile"]')?.getAttribute('data-entry')).toBe('accounts');
  expect(screen.getByText('账号').closest('[aria-selected], .Mui-selected')).not.toBeNull();
});
