// The account service calls of the sign-in forms. They go through the host's
// HTTP client with "Accept-Language" (and "Content-Type" on bodies) and no
// "Authorization". Network failures and unreadable replies throw; the forms
// log them and show their text.

import { http } from '../../host';
import { currentLanguage } from '../../i18n';
import { FRONTEND_VERSION } from '../../utils/constants';
import { BASE_ADDR } from '../../host';
import { parseJsonBody } from '../../services/headers';
import { withQuery, type ServiceReply } from '../../services/request';

/** What a successful sign-in hands to the sign-in completion. */
export interface SignInCredentials {
  token: string;
  accountId: string;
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

function languageHeader(): Record<string, string> {
  return { 'Accept-Language': currentLanguage() };
}

function isSuccess(status: number): boolean {
  return status >= 200 && status < 300;
}

function refusalText(reply: ServiceReply): string {
  return reply.message ?? reply.detail ?? '';
}

function asEnvelope(body: unknown, status: number): ServiceReply | undefined {
  if (body === undefined) return undefined;
  if (typeof body !== 'object' || body === null || typeof (body as ServiceReply).code !== 'number') {
    throw new Error(`unreadable reply of the account service (status ${status})`);
  }
  return body as ServiceReply;
}

async function get(path: string, query: Record<string, string>) {
  return http.fetch<string>({
    url: withQuery(BASE_ADDR() + path, query),
    method: 'GET',
    headers: languageHeader(),
    responseType: 'text',
  });
}

/** GET "/accounts/try2login_via_email_or_phone": is there an account by that name? */
export async function checkAccount(account: string): Promise<AccountCheck> {
  const response = await get('/accounts/try2login_via_email_or_phone', { email_or_phone: account });
  const reply = asEnvelope(parseJsonBody(response.body), response.status);
  if (!reply) throw new Error(`empty reply of the account check (status ${response.status})`);
  if (reply.code !== 0) return { kind: 'refused', message: refusalText(reply) };
  const data = reply.data as { registration_required?: unknown } | null | undefined;
  return data?.registration_required === true ? { kind: 'notRegistered' } : { kind: 'registered' };
}

/** GET "/accounts/send_code": asks the service to send a code; the reply is not read. */
export async function sendCode(account: string): Promise<void> {
  await get('/accounts/send_code', { email_or_phone: account });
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
  const response = await http.fetch<string>({
    url: `${BASE_ADDR()}/accounts/native_login?version=v2`,
    method: 'POST',
    headers: { 'Content-Type': 'application/json', ...languageHeader() },
    body: { type: 'json', json: { email_or_phone: account, ...secret, version: FRONTEND_VERSION } },
    responseType: 'text',
  });
  if (!isSuccess(response.status)) return { kind: 'status', status: response.status };
  const reply = asEnvelope(parseJsonBody(response.body), response.status);
  if (!reply) return { kind: 'empty' };
  if (reply.code !== 0) return { kind: 'refused', message: refusalText(reply) };
  return { kind: 'signedIn', credentials: credentialsOf(reply.data) };
}
