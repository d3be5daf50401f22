// Accounts, sign-in tokens and verification codes of the account stand-in.
import { pbkdf2Sync, randomBytes, timingSafeEqual } from 'node:crypto';
import { rng, type Rng } from '../prng.js';

/** Salt and iteration count the front end derives password texts with. */
export const PASSWORD_SALT = 'R7KQ3ZT8PWD2MXV4N';
export const PASSWORD_ITERATIONS = 12000;
export const PHONE_PREFIX = '+86';
const CODE_LIFETIME_MS = 10 * 60 * 1000;

export function derivePassword(plain: string): string {
  return pbkdf2Sync(
    Buffer.from(plain, 'utf8'),
    Buffer.from(PASSWORD_SALT, 'utf8'),
    PASSWORD_ITERATIONS,
    64,
    'sha1',
  ).toString('hex');
}

export interface Profile {
  nickname: string | null;
  email: string | null;
  phone_number: string | null;
  wechat_unionid: string | null;
  headimg_key: string | null;
  headimgurl: string | null;
  first_name: string | null;
  last_name: string | null;
  sex: string | null;
  birthday: string | null;
  institution: string | null;
  research_field: string | null;
  country: string | null;
  province: string | null;
  city: string | null;
}

export const EDITABLE_PROFILE_FIELDS = [
  'nickname',
  'first_name',
  'last_name',
  'sex',
  'birthday',
  'institution',
  'research_field',
  'country',
  'province',
  'city',
] as const;

export interface Account {
  id: string;
  /** Derived password text (128 hex digits) or null when none was set. */
  password: string | null;
  invitationCode: string | null;
  profile: Profile;
  avatar: { bytes: Buffer; type: string } | null;
}

function emptyProfile(): Profile {
  return {
    nickname: null,
    email: null,
    phone_number: null,
    wechat_unionid: null,
    headimg_key: null,
    headimgurl: '',
    first_name: null,
    last_name: null,
    sex: null,
    birthday: null,
    institution: null,
    research_field: null,
    country: null,
    province: null,
    city: null,
  };
}

export type Identity = { kind: 'email'; value: string } | { kind: 'phone'; value: string };

const EMAIL_RE = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

/** Reads an e-mail address (lower-cased) or a plain phone number; null otherwise. */
export function parseIdentity(raw: string): Identity | null {
  const v = raw.trim();
  if (/^\d+$/.test(v)) return { kind: 'phone', value: v };
  if (EMAIL_RE.test(v)) return { kind: 'email', value: v.toLowerCase() };
  return null;
}

export function plainPhone(profile: Profile): string | null {
  return profile.phone_number ? profile.phone_number.slice(PHONE_PREFIX.length) : null;
}

export const WECHAT_REGISTERED_UNIONID = 'wx-union-0001';

export class AccountStore {
  accounts: Account[] = [];
  tokens = new Map<string, string>();
  /** Last code sent per identity text. */
  codes = new Map<string, { code: string; expires: number }>();
  private nextId = 1001;
  private codeRng: Rng = rng(7);

  constructor(
    private readonly seedPassword: string,
    private readonly devCode: string,
  ) {
    this.seed();
  }

  reset(): void {
    this.accounts = [];
    this.tokens.clear();
    this.codes.clear();
    this.nextId = 1001;
    this.codeRng = rng(7);
    this.seed();
  }

  private seed(): void {
    const pw = derivePassword(this.seedPassword);
    const a = this.create({ kind: 'email', value: 'demo@example.com' });
    a.password = pw;
    Object.assign(a.profile, {
      nickname: 'Demo User',
      phone_number: PHONE_PREFIX + '13800000001',
      first_name: 'Demo',
      last_name: 'User',
      institution: 'Lumora Lab',
      research_field: 'Cell biology',
      country: 'China',
      province: 'Beijing',
      city: 'Beijing',
    });
    const b = this.create({ kind: 'phone', value: '13800000002' });
    b.profile.nickname = '手机用户';
    const c = this.create({ kind: 'email', value: 'wechat@example.com' });
    c.password = pw;
    c.profile.nickname = '微信用户';
    c.profile.wechat_unionid = WECHAT_REGISTERED_UNIONID;
  }

  create(id: Identity): Account {
    const acc: Account = {
      id: String(this.nextId++),
      password: null,
      invitationCode: null,
      profile: emptyProfile(),
      avatar: null,
    };
    if (id.kind === 'email') acc.profile.email = id.value;
    else acc.profile.phone_number = PHONE_PREFIX + id.value;
    acc.profile.nickname = id.kind === 'email' ? id.value.split('@')[0] : id.value;
    this.accounts.push(acc);
    return acc;
  }

  find(id: Identity): Account | undefined {
    return this.accounts.find((a) =>
      id.kind === 'email' ? a.profile.email === id.value : plainPhone(a.profile) === id.value,
    );
  }

  byId(accountId: string): Account | undefined {
    return this.accounts.find((a) => a.id === accountId);
  }

  byUnionid(unionid: string): Account | undefined {
    return this.accounts.find((a) => a.profile.wechat_unionid === unionid);
  }

  issueToken(acc: Account): string {
    const t = randomBytes(20).toString('hex');
    this.tokens.set(t, acc.id);
    return t;
  }

  accountOfToken(token: string): Account | undefined {
    const id = this.tokens.get(token);
    return id ? this.byId(id) : undefined;
  }

  revokeTokens(pred: (token: string, accountId: string) => boolean): number {
    let n = 0;
    for (const [t, id] of this.tokens)
      if (pred(t, id)) {
        this.tokens.delete(t);
        n++;
      }
    return n;
  }

  sendCode(identityText: string): string {
    const code = String(Math.floor(this.codeRng() * 1_000_000)).padStart(6, '0');
    this.codes.set(identityText, { code, expires: Date.now() + CODE_LIFETIME_MS });
    return code;
  }

  checkCode(identityText: string, code: string): boolean {
    if (!code) return false;
    if (this.devCode && code === this.devCode) return true;
    const c = this.codes.get(identityText);
    return !!c && c.expires > Date.now() && c.code === code;
  }

  checkPassword(acc: Account, derived: string): boolean {
    if (!acc.password || derived.length !== acc.password.length) return false;
    return timingSafeEqual(Buffer.from(derived), Buffer.from(acc.password));
  }
}
