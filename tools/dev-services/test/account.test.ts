import { describe, expect, it, beforeEach, afterAll, beforeAll } from 'vitest';
import { PNG } from 'pngjs';
import { derivePassword } from '../src/account/store.js';
import { start, json, post, type Running } from './helpers.js';

let s: Running;
beforeAll(async () => (s = await start()));
afterAll(() => s.close());
beforeEach(() => s.services.reset());

const acc = (p: string) => s.url('account', p);
const admin = (p: string) => s.url('admin', p);
const login = (body: Record<string, unknown>) =>
  post(acc('/accounts/native_login?version=v2'), { version: '1.3.2', ...body });
const authed = (t: string) => ({ Authorization: 'Token ' + t });
const verify = async (t: string, slash = '') =>
  (await json(await fetch(acc(`/accounts/quick_verify_token${slash}?token=${t}`)))).data.result;

async function sentCode(who: string): Promise<string> {
  await fetch(acc('/accounts/send_code?email_or_phone=' + encodeURIComponent(who)));
  return (await json(await fetch(admin('/codes?email_or_phone=' + encodeURIComponent(who))))).code;
}

describe('sign-in', () => {
  it('signs in with the derived password text and answers a token the check accepts', async () => {
    const res = await login({ email_or_phone: 'demo@example.com', password: derivePassword('lumora2024') });
    expect(res.status).toBe(200);
    const body = await json(res);
    expect(body).toMatchObject({ code: 0, data: { token: expect.any(String), accountId: '1001' } });
    expect(await verify(body.data.token)).toBe('True');
    expect(await verify(body.data.token, '/')).toBe('True');
    expect(await verify('forged')).toBe('False');
    expect(await verify('forged', '/')).toBe('False');
  });

  it.each([
    ['wrong password', { email_or_phone: 'demo@example.com', password: derivePassword('nope') }, 400, 'Wrong password'],
    [
      'password never set',
      { email_or_phone: '13800000002', password: derivePassword('lumora2024') },
      400,
      'Wrong password',
    ],
    ['unknown account', { email_or_phone: 'who@example.com', password: derivePassword('x') }, 400, 'Account not found'],
    ['wrong code', { email_or_phone: 'demo@example.com', code: '000000' }, 200, 'Invalid code.'],
    ['malformed account', { email_or_phone: '+8613800000001', code: '123456' }, 400, 'Invalid email or phone.'],
  ])('refuses: %s', async (_n, body, status, message) => {
    const res = await login(body);
    expect(res.status).toBe(status);
    const b = await json(res);
    expect(b.code).not.toBe(0);
    expect(b.message).toBe(message);
    expect(b.data).toBeNull();
  });

  it('signs in with a sent code, with the development code, and by phone number', async () => {
    const code = await sentCode('13800000002');
    expect(code).toMatch(/^\d{6}$/);
    expect((await json(await login({ email_or_phone: '13800000002', code }))).code).toBe(0);
    expect((await json(await login({ email_or_phone: 'DEMO@example.com', code: '123456' }))).data.accountId).toBe(
      '1001',
    );
  });

  it('accepts no development code when it is switched off', async () => {
    const quiet = await start({ devCode: '' });
    try {
      const res = await post(quiet.url('account', '/accounts/native_login?version=v2'), {
        email_or_phone: 'demo@example.com',
        code: '123456',
        version: '1.3.2',
      });
      expect((await json(res)).code).toBe(10);
    } finally {
      await quiet.close();
    }
  });

  it('answers the host (no version) with a flat object of texts', async () => {
    const ok = await post(acc('/accounts/native_login?version=v2'), {
      email_or_phone: 'demo@example.com',
      password: derivePassword('lumora2024'),
    });
    const body = await json(ok);
    expect(Object.keys(body).sort()).toEqual(['accountId', 'token']);
    expect(Object.values(body).every((v) => typeof v === 'string')).toBe(true);
    const bad = await post(acc('/accounts/native_login?version=v2'), {
      email_or_phone: 'demo@example.com',
      password: 'x',
    });
    expect(bad.status).toBe(400);
    expect(await json(bad)).toEqual({ message: 'Wrong password' });
  });

  it('answers an injected 429 and then works again', async () => {
    await post(admin('/inject'), { method: 'POST', path: '/account/accounts/native_login', status: 429, times: 1 });
    const limited = await login({ email_or_phone: 'demo@example.com', code: '123456' });
    expect(limited.status).toBe(429);
    expect((await login({ email_or_phone: 'demo@example.com', code: '123456' })).status).toBe(200);
  });

  it('tells whether an account must register first', async () => {
    const q = async (who: string) =>
      (await json(await fetch(acc('/accounts/try2login_via_email_or_phone?email_or_phone=' + encodeURIComponent(who)))))
        .data;
    expect(await q('demo@example.com')).toEqual({ registration_required: false });
    expect(await q('new@example.com')).toEqual({ registration_required: true });
  });
});

describe('registration and passwords', () => {
  it('registers with a code (invitation optional) and signs in with the same code', async () => {
    const code = await sentCode('new@example.com');
    const reg = await json(await post(acc('/accounts/register'), { email_or_phone: 'new@example.com', code }));
    expect(reg.code).toBe(0);
    const again = await json(
      await post(acc('/accounts/register'), { email_or_phone: 'new@example.com', code, invitation_code: 'ABC' }),
    );
    expect(again).toMatchObject({ code: 4, message: 'Account existed' });
    expect((await json(await login({ email_or_phone: 'new@example.com', code }))).code).toBe(0);
    const bad = await json(
      await post(acc('/accounts/register'), { email_or_phone: 'other@example.com', code: '999999' }),
    );
    expect(bad.message).toBe('Invalid code.');
  });

  it('resets a forgotten password after verifying the code', async () => {
    const code = await sentCode('demo@example.com');
    const v = await json(
      await fetch(acc(`/accounts/verify_code?version=v2&email_or_phone=demo@example.com&code=${code}`)),
    );
    expect(v.code).toBe(0);
    const reset = await json(
      await post(acc('/accounts/forget_password?version=v2'), {
        email_or_phone: 'demo@example.com',
        code,
        new_password: derivePassword('newpass99'),
      }),
    );
    expect(reset.code).toBe(0);
    expect((await login({ email_or_phone: 'demo@example.com', password: derivePassword('lumora2024') })).status).toBe(
      400,
    );
    expect((await login({ email_or_phone: 'demo@example.com', password: derivePassword('newpass99') })).status).toBe(
      200,
    );
    const plain = await json(
      await post(acc('/accounts/forget_password?version=v2'), {
        email_or_phone: 'demo@example.com',
        code,
        new_password: 'newpass99',
      }),
    );
    expect(plain.code).toBe(11);
  });

  it('sets a password for the signed-in account only, and reports whether one is set', async () => {
    const t = (await json(await login({ email_or_phone: '13800000002', code: '123456' }))).data.token;
    const isSet = async () =>
      (
        await json(
          await fetch(acc('/accounts/is_password_set'), {
            headers: { ...authed(t), 'Content-Type': 'application/json' },
          }),
        )
      ).code;
    expect(await isSet()).not.toBe(0);
    const notMine = await json(
      await post(
        acc('/accounts/set_password?version=v2'),
        { email_or_phone: 'demo@example.com', code: '123456', new_password: derivePassword('abc12345') },
        authed(t),
      ),
    );
    expect(notMine.code).toBe(13);
    const ok = await json(
      await post(
        acc('/accounts/set_password?version=v2'),
        { email_or_phone: '13800000002', code: '123456', new_password: derivePassword('abc12345') },
        authed(t),
      ),
    );
    expect(ok.code).toBe(0);
    expect(await isSet()).toBe(0);
    expect((await fetch(acc('/accounts/is_password_set'))).status).toBe(401);
  });
});

describe('profiles', () => {
  it('answers the bare record, merges updates and changes e-mail or phone with a code', async () => {
    const t = (await json(await login({ email_or_phone: 'demo@example.com', code: '123456' }))).data.token;
    const get = async () => json(await fetch(acc('/profiles/'), { headers: authed(t) }));
    const p = await get();
    expect(p).toMatchObject({
      nickname: 'Demo User',
      email: 'demo@example.com',
      phone_number: '+8613800000001',
      headimg_key: null,
    });
    expect(p).not.toHaveProperty('code');
    const updated = await json(
      await post(acc('/profiles/'), { nickname: 'Neo', email: 'hijack@example.com' }, authed(t)),
    );
    expect(updated).toMatchObject({ nickname: 'Neo', email: 'demo@example.com', institution: 'Lumora Lab' });
    const code = await sentCode('13912345678');
    expect(
      (
        await json(
          await post(acc('/profiles/change_email_or_phone'), { email_or_phone: '13912345678', code }, authed(t)),
        )
      ).code,
    ).toBe(0);
    expect((await get()).phone_number).toBe('+8613912345678');
    const taken = await json(
      await post(
        acc('/profiles/change_email_or_phone'),
        { email_or_phone: 'wechat@example.com', code: '123456' },
        authed(t),
      ),
    );
    expect(taken.code).toBe(4);
    const anon = await fetch(acc('/profiles/'), { headers: { Authorization: 'Token ' } });
    expect(anon.status).toBe(401);
    expect((await json(anon)).detail).toBe('Invalid token.');
  });

  it('stores an uploaded avatar and serves it from headimgurl', async () => {
    const t = (await json(await login({ email_or_phone: 'demo@example.com', code: '123456' }))).data.token;
    const bytes = Buffer.from([0x89, 0x50, 0x4e, 0x47, 9, 9, 9]);
    const form = new FormData();
    form.append('file', new Blob([bytes], { type: 'image/*' }), 'tmp.png');
    const up = await fetch(acc('/profiles/update_headimg_via_form'), {
      method: 'POST',
      headers: authed(t),
      body: form,
    });
    expect(up.status).toBe(200);
    const p = await json(await fetch(acc('/profiles/'), { headers: authed(t) }));
    expect(p.headimg_key).toMatch(/\.png$/);
    expect(Buffer.from(await (await fetch(p.headimgurl)).arrayBuffer())).toEqual(bytes);
  });
});

describe('WeChat sign-in', () => {
  const poll = async (uid: string) => json(await fetch(acc(`/accounts/get_results_of_wxlogin?tmp_uid=${uid}`)));

  it('serves a QR page with the two scan buttons and reports no result until scanned', async () => {
    const qr = await json(await fetch(acc('/accounts/get_wechat_qrcode?tmp_uid=424242&version=1.3.2')));
    expect(qr.login_qr).toMatch(/\/account\/wechat\/qr\?kind=login&tmp_uid=424242$/);
    const html = await (await fetch(qr.login_qr)).text();
    expect(html).toContain('scan as a registered user');
    expect(html).toContain('scan as a new user');
    expect((await poll('424242')).data).toBeNull();
    expect((await poll('1')).data).toBeNull();
  });

  it.each([
    ['registered', { registration_required: false, accountId: '1003' }],
    ['new', { registration_required: true }],
  ])('completes the poll when scanned as a %s user', async (as, expected) => {
    await fetch(acc('/accounts/get_wechat_qrcode?tmp_uid=77&version=1.3.2'));
    const scan = await post(acc('/wechat/scan'), { tmp_uid: '77', as });
    expect(scan.status).toBe(200);
    const res = await poll('77');
    expect(res.code).toBe(0);
    expect(res.data).toMatchObject(expected);
    if (as === 'registered') expect(await verify(res.data.token)).toBe('True');
    else expect(res.data.token).toBeUndefined();
  });

  it('refuses a scan of an unknown QR session', async () => {
    expect((await post(acc('/wechat/scan'), { tmp_uid: '999', as: 'new' })).status).toBe(404);
  });
});

describe('WeChat binding', () => {
  const bindPoll = async (uid: string) =>
    json(await fetch(acc(`/auth_providers/get_results_of_wxbind?tmp_uid=${uid}`)));

  it('binds a new WeChat user, then unbinds, then reports code 23', async () => {
    const t = (await json(await login({ email_or_phone: 'demo@example.com', code: '123456' }))).data.token;
    expect((await fetch(acc('/auth_providers/bind_wechat_qrcode?tmp_uid=5'))).status).toBe(401);
    const qr = await json(await fetch(acc('/auth_providers/bind_wechat_qrcode?tmp_uid=5'), { headers: authed(t) }));
    expect(qr.qrcode).toContain('kind=bind');
    expect((await bindPoll('5')).message).toBe('No result');
    await post(admin('/wechat/scan'), { tmp_uid: '5', as: 'new' });
    expect(await bindPoll('5')).toMatchObject({ code: 0, message: 'Bind successfully' });
    const p = await json(await fetch(acc('/profiles/'), { headers: authed(t) }));
    expect(p.wechat_unionid).toMatch(/^wx-union-new-/);
    const unbind = async () =>
      json(await fetch(acc('/auth_providers/unbind_wechat?tmp_uid=5'), { headers: authed(t) }));
    expect((await unbind()).code).toBe(0);
    expect(await unbind()).toMatchObject({ code: 23, message: 'Wechat is not bound yet' });
  });

  it('refuses to bind a WeChat user that belongs to another account', async () => {
    const t = (await json(await login({ email_or_phone: 'demo@example.com', code: '123456' }))).data.token;
    await fetch(acc('/auth_providers/bind_wechat_qrcode?tmp_uid=6'), { headers: authed(t) });
    await post(acc('/wechat/scan'), { tmp_uid: '6', as: 'registered' });
    const res = await bindPoll('6');
    expect(res.code).toBe(24);
    expect(res.message).not.toBe('No result');
  });
});

describe('AI erase', () => {
  function picture(): string {
    // Green picture with a black 6 x 6 block in the middle.
    const png = new PNG({ width: 20, height: 20 });
    for (let y = 0; y < 20; y++)
      for (let x = 0; x < 20; x++) {
        const i = (y * 20 + x) * 4;
        const inBlock = x >= 7 && x < 13 && y >= 7 && y < 13;
        png.data.set(inBlock ? [0, 0, 0, 255] : [0, 200, 0, 255], i);
      }
    return PNG.sync.write(png).toString('base64');
  }
  function mask(size: number, paint: boolean): string {
    // Mask at half the picture's size, painted over the block (canvas coordinates).
    const png = new PNG({ width: size, height: size });
    png.data.fill(0);
    if (paint)
      for (let y = 3; y < 7; y++) for (let x = 3; x < 7; x++) png.data.set([255, 255, 0, 128], (y * size + x) * 4);
    return PNG.sync.write(png).toString('base64');
  }

  it('fills the masked pixels from the surrounding colour', async () => {
    const t = (await json(await login({ email_or_phone: 'demo@example.com', code: '123456' }))).data.token;
    const res = await post(acc('/profiles/call_ai_erase_api'), { image: picture(), mask: mask(10, true) }, authed(t));
    expect(res.status).toBe(200);
    const body = await json(res);
    expect(body.data.state).toBe(1);
    expect(body.data.image.startsWith('iVBOR')).toBe(true);
    const out = PNG.sync.read(Buffer.from(body.data.image, 'base64'));
    expect([out.width, out.height]).toEqual([20, 20]);
    const at = (x: number, y: number) => [...out.data.subarray((y * 20 + x) * 4, (y * 20 + x) * 4 + 4)];
    expect(at(10, 10)).toEqual([0, 200, 0, 255]);
    expect(at(7, 7)).toEqual([0, 200, 0, 255]);
    expect(at(0, 0)).toEqual([0, 200, 0, 255]);
  });

  it('reports state 0 for an empty mask, 400 for a broken picture and 401 without a token', async () => {
    const t = (await json(await login({ email_or_phone: 'demo@example.com', code: '123456' }))).data.token;
    const empty = await json(
      await post(acc('/profiles/call_ai_erase_api'), { image: picture(), mask: mask(10, false) }, authed(t)),
    );
    expect(empty.data.state).toBe(0);
    expect(empty.data.state_detail).not.toBe('');
    expect(
      (
        await post(
          acc('/profiles/call_ai_erase_api'),
          { image: 'bm90IGEgcGljdHVyZQ==', mask: mask(10, true) },
          authed(t),
        )
      ).status,
    ).toBe(400);
    expect((await post(acc('/profiles/call_ai_erase_api'), { image: picture(), mask: mask(10, true) })).status).toBe(
      401,
    );
  });

  it.each([413, 400, 401, 429, 500])('passes an injected status %i', async (status) => {
    await post(admin('/inject'), { path: '/account/profiles/call_ai_erase_api', status, times: 1 });
    expect((await post(acc('/profiles/call_ai_erase_api'), {})).status).toBe(status);
  });
});
