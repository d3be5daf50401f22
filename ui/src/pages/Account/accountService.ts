// The account service calls of the sign-in, registration, reset and WeChat
// forms. They go through the account service's client with
// "Accept-Language" (and "Content-Type" on bodies) and no "Authorization".
// Network failures and unreadable replies throw; the forms log them and show
// their text.

import {
  accountService,
  parseJsonBody,
  readEnvelope,
  serviceText,
  UnreadableReply,
  type ServiceReply,
} from '../../services';
import { FRONTEND_VERSION } from '../../utils/constants';

/** What a successful sign-in hands to the sign-in completion. */
export interface SignInCredentials {
  token: string;
  accountId: string;
  /** The e-mail address or phone signed in with; absent for a way without one (WeChat). */
  account?: string;
}

export type AccountCheck = { kind: 'registered' } | { kind: 'notRegistered' } | { kind: 'refused'; message: string };

export type LoginResult =
  | { kind: 'signedIn'; credentials: SignInCredentials }
  /** The reply's status was outside 2xx. */
  | { kind: 'status'; status: number }
  /** A 2xx reply without a body. */
  | { kind: 'empty' }
  /** `code` was not 0. */
  | { kind: 'refused'; message: string };

/** Either the typed-password sign-in (derived text) or the code sign-in. */
export type LoginSecret = { password: string } | { code: string };

function isSuccess(status: number): boolean {
  return status >= 200 && status < 300;
}

const refusalText = serviceText;

async function get(path: string, query: Record<string, string>, contentType = false) {
  return accountService.send('GET', path, { query, contentType, auth: false });
}

async function postJson(pathAndQuery: string, json: Record<string, unknown>) {
  return accountService.send('POST', pathAndQuery, { json, auth: false });
}

/** The envelope of a reply that must have one. */
function requireEnvelope(response: { status: number; body: string }, what: string): ServiceReply {
  let reply: ServiceReply | undefined;
  try {
    reply = readEnvelope(response);
  } catch {
    throw new UnreadableReply(`unreadable reply of ${what} (status ${response.status})`);
  }
  if (!reply) throw new UnreadableReply(`empty reply of ${what} (status ${response.status})`);
  return reply;
}

/** GET "/accounts/try2login_via_email_or_phone": is there an account by that name? */
export async function checkAccount(account: string): Promise<AccountCheck> {
  const response = await get('/accounts/try2login_via_email_or_phone', { email_or_phone: account });
  const reply = requireEnvelope(response, 'the account check');
  if (reply.code !== 0) return { kind: 'refused', message: refusalText(reply) };
  const data = reply.data as { registration_required?: unknown } | null | undefined;
  return data?.registration_required === true ? { kind: 'notRegistered' } : { kind: 'registered' };
}

function credentialsOf(data: unknown): SignInCredentials {
  const { token, accountId } = (typeof data === 'object' && data !== null ? data : {}) as Record<string, unknown>;
  const id = typeof accountId === 'number' ? String(accountId) : accountId;
  if (typeof token !== 'string' || token === '' || typeof id !== 'string' || id === '') {
    throw new Error('the sign-in reply carries no token or account id');
  }
  return { token, accountId: id };
}

/** POST "/accounts/native_login?version=v2" with the account and a derived password or a code. */
export async function nativeLogin(account: string, secret: LoginSecret): Promise<LoginResult> {
  const response = await postJson('/accounts/native_login?version=v2', {
    email_or_phone: account,
    ...secret,
    version: FRONTEND_VERSION,
  });
  if (!isSuccess(response.status)) return { kind: 'status', status: response.status };
  const reply = readEnvelope(response);
  if (!reply) return { kind: 'empty' };
  if (reply.code !== 0) return { kind: 'refused', message: refusalText(reply) };
  return { kind: 'signedIn', credentials: { ...credentialsOf(reply.data), account } };
}

/** Outcome of a request that changes an account (registration, password reset). */
export type ChangeResult =
  | { kind: 'done' }
  /** Status 429: the service wants fewer requests. */
  | { kind: 'tooMany' }
  /** `code` was not 0. */
  | { kind: 'refused'; message: string };

function changeResult(response: { status: number; body: string }, what: string): ChangeResult {
  if (response.status === 429) return { kind: 'tooMany' };
  const reply = requireEnvelope(response, what);
  if (reply.code !== 0) return { kind: 'refused', message: refusalText(reply) };
  // A success code under a failure status is no success.
  if (!isSuccess(response.status)) throw new Error(`${what} failed (status ${response.status})`);
  return { kind: 'done' };
}

/** POST "/accounts/register"; `invitation_code` is sent only when one was typed. */
export async function registerAccount(account: string, code: string, invitationCode: string): Promise<ChangeResult> {
  const json: Record<string, unknown> = { email_or_phone: account, code };
  if (invitationCode !== '') json.invitation_code = invitationCode;
  return changeResult(await postJson('/accounts/register', json), 'the registration');
}

/** GET "/accounts/verify_code": is this the code the service sent to the account? */
export async function verifyCode(
  account: string,
  code: string,
): Promise<{ kind: 'verified' } | { kind: 'refused'; message: string }> {
  const response = await get('/accounts/verify_code', { version: 'v2', email_or_phone: account, code });
  const reply = requireEnvelope(response, 'the code check');
  return reply.code === 0 ? { kind: 'verified' } : { kind: 'refused', message: refusalText(reply) };
}

/** POST "/accounts/forget_password?version=v2" with the verified code and the derived new password. */
export async function resetPassword(account: string, code: string, derivedPassword: string): Promise<ChangeResult> {
  const response = await postJson('/accounts/forget_password?version=v2', {
    email_or_phone: account,
    code,
    new_password: derivedPassword,
  });
  return changeResult(response, 'the password reset');
}

/** GET "/accounts/get_wechat_qrcode": the address of the QR sign-in page, or undefined when there is none. */
export async function wechatLoginQr(tmpUid: number): Promise<string | undefined> {
  const response = await get(
    '/accounts/get_wechat_qrcode',
    { tmp_uid: String(tmpUid), version: FRONTEND_VERSION },
    true,
  );
  const body = parseJsonBody(response.body) as { login_qr?: unknown; data?: { login_qr?: unknown } } | undefined;
  const address = body?.login_qr ?? body?.data?.login_qr;
  return typeof address === 'string' && address !== '' ? address : undefined;
}

export type WechatLoginResult =
  | { kind: 'signedIn'; credentials: SignInCredentials }
  | { kind: 'notRegistered' }
  | { kind: 'refused'; message: string }
  /** A result that carries no usable sign-in: it ends the wait like any other result. */
  | { kind: 'broken'; error: Error };

/** GET "/accounts/get_results_of_wxlogin": undefined while the QR code has not been scanned. */
export async function wechatLoginResult(tmpUid: number): Promise<WechatLoginResult | undefined> {
  const response = await get('/accounts/get_results_of_wxlogin', { tmp_uid: String(tmpUid) }, true);
  const reply = requireEnvelope(response, 'the WeChat result');
  if (reply.data === null || reply.data === undefined) return undefined;
  if (reply.code !== 0) return { kind: 'refused', message: refusalText(reply) };
  if ((reply.data as { registration_required?: unknown }).registration_required === true) {
    return { kind: 'notRegistered' };
  }
  try {
    return { kind: 'signedIn', credentials: credentialsOf(reply.data) };
  } catch (err) {
    return { kind: 'broken', error: err instanceof Error ? err : new Error(String(err)) };
  }
}
