// Account service stand-in: sign-in by password or code, registration,
// password reset, profiles, avatars, WeChat QR flows and the AI erase.
import { type Config } from '../config.js';
import { BadRequest, envelope, jsonBody, Router, sendJson, sendText, str, type Ctx } from '../http.js';
import type { Logger } from '../server.js';
import { decodeImage, encodePng, MAX_DECODED_BYTES } from '../images.js';
import { fillMasked, maskToPicture } from '../erase.js';
import { parseMultipart } from '../multipart.js';
import {
  AccountStore,
  EDITABLE_PROFILE_FIELDS,
  parseIdentity,
  PHONE_PREFIX,
  plainPhone,
  WECHAT_REGISTERED_UNIONID,
  type Account,
  type Identity,
} from './store.js';
import { qrPage } from './qrPage.js';

const AVATAR_LIMIT = 5 * 1024 * 1024;
const ERASE_LIMIT = 20 * 1024 * 1024;
const HEX128 = /^[0-9a-f]{128}$/;

export const MSG = {
  badIdentity: 'Invalid email or phone.',
  notFound: 'Account not found',
  wrongPassword: 'Wrong password',
  existed: 'Account existed',
  badCode: 'Invalid code.',
  badPassword: 'Invalid password.',
  invalidToken: 'Invalid token.',
  notMine: 'Input value does not match to your profile',
  notBound: 'Wechat is not bound yet',
  noResult: 'No result',
} as const;

type WechatResult = { code: number; message: string; data: unknown };
interface WechatSession {
  kind: 'login' | 'bind';
  accountId?: string;
  result?: WechatResult;
}

export class AccountService {
  readonly store: AccountStore;
  readonly router = new Router();
  wechat = new Map<string, WechatSession>();
  private unionSeq = 1;

  constructor(
    config: Config,
    private readonly log: Logger,
  ) {
    this.store = new AccountStore(config.seedPassword, config.devCode);
    this.routes();
  }

  reset(): void {
    this.store.reset();
    this.wechat.clear();
    this.unionSeq = 1;
  }

  /** The account of the "Authorization: Token ..." header, or a 401. */
  authed(ctx: Ctx): Account {
    const h = String(ctx.req.headers.authorization ?? '');
    const m = /^Token\s+(\S+)$/.exec(h.trim());
    const acc = m ? this.store.accountOfToken(m[1]) : undefined;
    if (!acc) throw new BadRequest(MSG.invalidToken, 401, 401);
    return acc;
  }

  private identity(raw: unknown): Identity {
    const id = parseIdentity(str(raw));
    if (!id) throw new BadRequest(MSG.badIdentity, 400, 1);
    return id;
  }

  private profileOut(acc: Account): Record<string, unknown> {
    return { ...acc.profile };
  }

  private routes(): void {
    const r = this.router;
    const ok = (ctx: Ctx, message: string, data: unknown = null) => sendJson(ctx.res, 200, envelope(0, message, data));
    const refuse = (ctx: Ctx, code: number, message: string, status = 200) =>
      sendJson(ctx.res, status, envelope(code, message));

    for (const p of ['/accounts/quick_verify_token', '/accounts/quick_verify_token/']) {
      r.get(p, (ctx) => {
        const valid = !!this.store.accountOfToken(ctx.url.searchParams.get('token') ?? '');
        ok(ctx, '', { result: valid ? 'True' : 'False' });
      });
    }

    r.get('/accounts/try2login_via_email_or_phone', (ctx) => {
      const id = this.identity(ctx.url.searchParams.get('email_or_phone'));
      ok(ctx, '', { registration_required: !this.store.find(id) });
    });

    r.get('/accounts/send_code', (ctx) => {
      const id = this.identity(ctx.url.searchParams.get('email_or_phone'));
      const code = this.store.sendCode(id.value);
      this.log.notice(`[account] verification code for ${id.value}: ${code}`);
      ok(ctx, 'Code sent');
    });

    r.get('/accounts/verify_code', (ctx) => {
      const id = this.identity(ctx.url.searchParams.get('email_or_phone'));
      if (!this.store.checkCode(id.value, ctx.url.searchParams.get('code') ?? '')) return refuse(ctx, 10, MSG.badCode);
      ok(ctx, 'Code verified');
    });

    r.post('/accounts/native_login', (ctx) => this.nativeLogin(ctx));

    r.post('/accounts/register', (ctx) => {
      const b = jsonBody(ctx);
      const id = this.identity(b.email_or_phone);
      if (this.store.find(id)) return refuse(ctx, 4, MSG.existed);
      if (!this.store.checkCode(id.value, str(b.code))) return refuse(ctx, 10, MSG.badCode);
      const acc = this.store.create(id);
      if (b.invitation_code !== undefined) acc.invitationCode = str(b.invitation_code);
      this.log.info(`[account] registered ${id.value} as ${acc.id}`);
      ok(ctx, 'Register successfully', { accountId: acc.id });
    });

    r.post('/accounts/forget_password', (ctx) => {
      const b = jsonBody(ctx);
      const id = this.identity(b.email_or_phone);
      const acc = this.store.find(id);
      if (!acc) return refuse(ctx, 3, MSG.notFound);
      if (!this.store.checkCode(id.value, str(b.code))) return refuse(ctx, 10, MSG.badCode);
      if (!HEX128.test(str(b.new_password))) return refuse(ctx, 11, MSG.badPassword);
      acc.password = str(b.new_password);
      ok(ctx, 'Set password successfully');
    });

    r.post('/accounts/set_password', (ctx) => {
      const acc = this.authed(ctx);
      const b = jsonBody(ctx);
      const id = this.identity(b.email_or_phone);
      if (!this.owns(acc, id)) return refuse(ctx, 13, MSG.notMine);
      if (!this.store.checkCode(id.value, str(b.code))) return refuse(ctx, 10, MSG.badCode);
      if (!HEX128.test(str(b.new_password))) return refuse(ctx, 11, MSG.badPassword);
      acc.password = str(b.new_password);
      ok(ctx, 'Set password successfully');
    });

    r.get('/accounts/is_password_set', (ctx) => {
      const acc = this.authed(ctx);
      if (acc.password) ok(ctx, 'Password set');
      else refuse(ctx, 12, 'Password not set');
    });

    r.get('/profiles/', (ctx) => sendJson(ctx.res, 200, this.profileOut(this.authed(ctx))));
    r.post('/profiles/', (ctx) => {
      const acc = this.authed(ctx);
      const b = jsonBody(ctx);
      for (const f of EDITABLE_PROFILE_FIELDS) {
        if (f in b) acc.profile[f] = b[f] === null ? null : str(b[f]);
      }
      sendJson(ctx.res, 200, this.profileOut(acc));
    });

    r.post('/profiles/change_email_or_phone', (ctx) => {
      const acc = this.authed(ctx);
      const b = jsonBody(ctx);
      const id = this.identity(b.email_or_phone);
      if (!this.store.checkCode(id.value, str(b.code))) return refuse(ctx, 10, MSG.badCode);
      const other = this.store.find(id);
      if (other && other !== acc) return refuse(ctx, 4, MSG.existed);
      if (id.kind === 'email') acc.profile.email = id.value;
      else acc.profile.phone_number = PHONE_PREFIX + id.value;
      ok(ctx, 'Set successfully!');
    });

    r.post('/profiles/update_headimg_via_form', async (ctx) => {
      const acc = this.authed(ctx);
      const parts = await parseMultipart(ctx.req.headers, ctx.body, AVATAR_LIMIT);
      const file = parts.find((p) => p.field === 'file');
      if (!file || file.bytes.length === 0) throw new BadRequest('Missing file part.');
      const ext = /\.([A-Za-z0-9]+)$/.exec(file.filename)?.[1]?.toLowerCase() ?? 'png';
      const type = ext === 'jpg' || ext === 'jpeg' ? 'image/jpeg' : 'image/png';
      acc.avatar = { bytes: file.bytes, type };
      acc.profile.headimg_key = `avatars/${acc.id}-${Date.now()}.${ext}`;
      acc.profile.headimgurl = `${ctx.base}/media/${acc.profile.headimg_key}`;
      ok(ctx, 'Uploaded', { headimgurl: acc.profile.headimgurl });
    });

    r.get(/^\/media\/avatars\/(\d+)-\d+\.\w+$/, (ctx) => {
      const acc = this.store.byId(ctx.params[0]);
      if (!acc?.avatar) return sendJson(ctx.res, 404, envelope(404, 'Not found.'));
      sendText(ctx.res, 200, acc.avatar.bytes, acc.avatar.type);
    });

    // WeChat sign-in.
    r.get('/accounts/get_wechat_qrcode', (ctx) => {
      const uid = this.tmpUid(ctx);
      this.wechat.set(uid, { kind: 'login' });
      const login_qr = `${ctx.base}/wechat/qr?kind=login&tmp_uid=${uid}`;
      sendJson(ctx.res, 200, { ...envelope(0, '', { login_qr }), login_qr });
    });
    r.get('/accounts/get_results_of_wxlogin', (ctx) => {
      const s = this.wechat.get(this.tmpUid(ctx));
      const res = s?.kind === 'login' ? s.result : undefined;
      sendJson(ctx.res, 200, res ? { ...envelope(res.code, res.message, res.data) } : envelope(0, MSG.noResult, null));
    });

    // WeChat binding.
    r.get('/auth_providers/bind_wechat_qrcode', (ctx) => {
      const acc = this.authed(ctx);
      const uid = this.tmpUid(ctx);
      this.wechat.set(uid, { kind: 'bind', accountId: acc.id });
      const qrcode = `${ctx.base}/wechat/qr?kind=bind&tmp_uid=${uid}`;
      sendJson(ctx.res, 200, { ...envelope(0, '', { qrcode }), qrcode });
    });
    r.get('/auth_providers/get_results_of_wxbind', (ctx) => {
      const s = this.wechat.get(this.tmpUid(ctx));
      const res = s?.kind === 'bind' ? s.result : undefined;
      sendJson(ctx.res, 200, res ? envelope(res.code, res.message, res.data) : envelope(0, MSG.noResult, null));
    });
    r.get('/auth_providers/unbind_wechat', (ctx) => {
      const acc = this.authed(ctx);
      if (!acc.profile.wechat_unionid) return refuse(ctx, 23, MSG.notBound);
      acc.profile.wechat_unionid = null;
      ok(ctx, 'Unbind Successfully');
    });

    // The QR page of the stand-in and its two scan buttons.
    r.get('/wechat/qr', (ctx) => {
      const uid = ctx.url.searchParams.get('tmp_uid') ?? '';
      const kind = ctx.url.searchParams.get('kind') === 'bind' ? 'bind' : 'login';
      sendText(ctx.res, 200, qrPage(ctx.base, kind, uid), 'text/html; charset=utf-8');
    });
    r.post('/wechat/scan', (ctx) => {
      const b = jsonBody(ctx);
      const result = this.scan(str(b.tmp_uid), str(b.as) === 'registered' ? 'registered' : 'new');
      sendJson(ctx.res, 200, envelope(0, 'Scanned', result));
    });

    r.post('/profiles/call_ai_erase_api', (ctx) => this.erase(ctx));
  }

  private owns(acc: Account, id: Identity): boolean {
    return id.kind === 'email' ? acc.profile.email === id.value : plainPhone(acc.profile) === id.value;
  }

  private tmpUid(ctx: Ctx): string {
    const uid = ctx.url.searchParams.get('tmp_uid') ?? '';
    if (!/^\d+$/.test(uid)) throw new BadRequest('tmp_uid must be a non-negative integer.', 400, 1);
    return uid;
  }

  private nativeLogin(ctx: Ctx): void {
    const b = jsonBody(ctx);
    // The pages send `version` and read the envelope; the host's saved-credential
    // sign-in sends no version and reads a flat object of texts.
    const flat = b.version === undefined;
    const fail = (status: number, code: number, message: string) =>
      sendJson(ctx.res, status, flat ? { message } : envelope(code, message));
    const id = parseIdentity(str(b.email_or_phone));
    if (!id) return fail(400, 1, MSG.badIdentity);
    const acc = this.store.find(id);
    if (!acc) return fail(400, 3, MSG.notFound);
    if (b.password !== undefined) {
      if (!this.store.checkPassword(acc, str(b.password))) return fail(400, 2, MSG.wrongPassword);
    } else if (b.code !== undefined) {
      if (!this.store.checkCode(id.value, str(b.code))) return fail(200, 10, MSG.badCode);
    } else {
      return fail(400, 1, 'Password or code required.');
    }
    const token = this.store.issueToken(acc);
    this.log.info(`[account] ${id.value} signed in (${b.password !== undefined ? 'password' : 'code'})`);
    if (flat) sendJson(ctx.res, 200, { token, accountId: acc.id });
    else sendJson(ctx.res, 200, envelope(0, 'Login successfully', { token, accountId: acc.id }));
  }

  /** Completes a pending WeChat QR session as if a phone had scanned it. */
  scan(uid: string, as: 'registered' | 'new'): WechatResult {
    const s = this.wechat.get(uid);
    if (!s) throw new BadRequest('Unknown or expired QR code.', 404, 404);
    const unionid =
      as === 'registered' ? WECHAT_REGISTERED_UNIONID : `wx-union-new-${String(this.unionSeq++).padStart(4, '0')}`;
    if (s.kind === 'login') {
      const acc = this.store.byUnionid(unionid);
      s.result = acc
        ? {
            code: 0,
            message: '',
            data: { registration_required: false, token: this.store.issueToken(acc), accountId: acc.id },
          }
        : { code: 0, message: '', data: { registration_required: true } };
    } else {
      const acc = this.store.byId(s.accountId ?? '');
      const holder = this.store.byUnionid(unionid);
      if (!acc) s.result = { code: 3, message: MSG.notFound, data: null };
      else if (acc.profile.wechat_unionid)
        s.result = { code: 25, message: 'This account is already bound to a WeChat account.', data: null };
      else if (holder)
        s.result = { code: 24, message: 'This WeChat account is already bound to another account.', data: null };
      else {
        acc.profile.wechat_unionid = unionid;
        s.result = { code: 0, message: 'Bind successfully', data: { wechat_unionid: unionid } };
      }
    }
    this.log.info(`[account] WeChat ${s.kind} ${uid} scanned as ${as}: code ${s.result.code}`);
    return s.result;
  }

  private erase(ctx: Ctx): void {
    this.authed(ctx);
    if (ctx.body.length > ERASE_LIMIT) throw new BadRequest('Image is too large.', 413, 413);
    const b = jsonBody(ctx);
    const imageB64 = str(b.image);
    const maskB64 = str(b.mask);
    if (!imageB64 || !maskB64) throw new BadRequest('Both image and mask are required.');
    let img, mask;
    try {
      img = decodeImage(Buffer.from(imageB64, 'base64'));
      mask = decodeImage(Buffer.from(maskB64, 'base64'));
    } catch (e) {
      throw new BadRequest(`Cannot read the picture: ${(e as Error).message}`);
    }
    if (img.width * img.height * 4 > MAX_DECODED_BYTES) throw new BadRequest('Image is too large.', 413, 413);
    const masked = maskToPicture(mask, img.width, img.height);
    const filled = fillMasked(img, masked);
    if (filled === 0) {
      return sendJson(
        ctx.res,
        200,
        envelope(0, '', { state: 0, state_detail: 'No area was marked for erasing.', image: '' }),
      );
    }
    const out = encodePng(img).toString('base64');
    sendJson(ctx.res, 200, envelope(0, '', { state: 1, state_detail: '', image: out }));
  }
}
