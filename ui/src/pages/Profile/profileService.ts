// The account service calls of the profile forms, over the account
// service's client. Each call sends exactly the headers it needs:
// "Authorization" only where the account is changed or read,
// "Accept-Language" on all but the avatar upload.

import type { FormField, HttpResponse } from '../../host';
import {
  accountService,
  parseJsonBody,
  readEnvelope,
  serviceText,
  UnreadableReply,
  type ServiceReply,
} from '../../services';

interface CallOptions {
  query?: Record<string, string>;
  json?: Record<string, unknown>;
  form?: FormField[];
  /** The signed-in token, for "Authorization: Token <token>". */
  token?: string;
  contentType?: boolean;
  language?: boolean;
}

async function call(method: 'GET' | 'POST', path: string, options: CallOptions): Promise<HttpResponse<string>> {
  return accountService.send(method, path, {
    query: options.query,
    json: options.json,
    form: options.form,
    auth: options.token !== undefined,
    token: options.token,
    contentType: options.contentType ?? false,
    language: options.language ?? true,
  });
}

/** The reply's envelope; a body that is none throws. */
function envelope(response: HttpResponse<string>, what: string): ServiceReply {
  let reply: ServiceReply | undefined;
  try {
    reply = readEnvelope(response);
  } catch {
    reply = undefined;
  }
  if (!reply) throw new UnreadableReply(`unreadable reply of ${what} (status ${response.status})`);
  return reply;
}

const messageOf = serviceText;

/** GET "/accounts/is_password_set": true when the service says the account has a password. */
export async function isPasswordSet(token: string): Promise<boolean> {
  const response = await call('GET', '/accounts/is_password_set', { token, contentType: true });
  return envelope(response, 'the password check').code === 0;
}

/** POST "/profiles/update_headimg_via_form" with the picture as the part "file"; answers the HTTP status. */
export async function uploadAvatar(token: string, base64: string, extension: string): Promise<number> {
  const response = await call('POST', '/profiles/update_headimg_via_form', {
    token,
    language: false,
    form: [{ name: 'file', base64, fileName: `tmp.${extension}`, mime: 'image/*' }],
  });
  return response.status;
}

export type CheckResult = { kind: 'ok' } | { kind: 'refused'; code: number; message: string };

/** GET "/accounts/verify_code" (no "Authorization"). */
export async function verifyCode(value: string, code: string): Promise<CheckResult> {
  const response = await call('GET', '/accounts/verify_code', {
    query: { version: 'v2', email_or_phone: value, code },
  });
  const reply = envelope(response, 'the code check');
  return reply.code === 0 ? { kind: 'ok' } : { kind: 'refused', code: reply.code, message: messageOf(reply) };
}

/** POST "/accounts/set_password?version=v2": answers 'tooMany' for status 429. */
export async function setPassword(
  token: string,
  value: string,
  code: string,
  derivedPassword: string,
): Promise<CheckResult | { kind: 'tooMany' }> {
  const response = await call('POST', '/accounts/set_password?version=v2', {
    token,
    contentType: true,
    json: { email_or_phone: value, new_password: derivedPassword, code },
  });
  if (response.status === 429) return { kind: 'tooMany' };
  const reply = envelope(response, 'the password change');
  if (reply.code !== 0) return { kind: 'refused', code: reply.code, message: messageOf(reply) };
  if (response.status < 200 || response.status > 299) {
    throw new Error(`the password change failed (status ${response.status})`);
  }
  return { kind: 'ok' };
}

/** POST "/profiles/change_email_or_phone": the new address or number, with the code sent to it. */
export async function changeEmailOrPhone(token: string, value: string, code: string): Promise<CheckResult> {
  const response = await call('POST', '/profiles/change_email_or_phone', {
    token,
    contentType: true,
    json: { email_or_phone: value, code },
  });
  const reply = envelope(response, 'the contact change');
  return reply.code === 0 ? { kind: 'ok' } : { kind: 'refused', code: reply.code, message: messageOf(reply) };
}

/** GET "/auth_providers/bind_wechat_qrcode": the address of the QR binding page, or undefined. */
export async function wechatBindQr(token: string, tmpUid: number): Promise<string | undefined> {
  const response = await call('GET', '/auth_providers/bind_wechat_qrcode', {
    token,
    contentType: true,
    query: { tmp_uid: String(tmpUid) },
  });
  const body = parseJsonBody(response.body) as { qrcode?: unknown; data?: { qrcode?: unknown } } | undefined;
  const address = body?.qrcode ?? body?.data?.qrcode;
  return typeof address === 'string' && address !== '' ? address : undefined;
}

/** Text of the binding result while nobody has scanned the QR code. */
export const NO_RESULT = 'No result';

/** GET "/auth_providers/get_results_of_wxbind": undefined while there is no result. */
export async function wechatBindResult(tmpUid: number): Promise<{ code: number; message: string } | undefined> {
  const response = await call('GET', '/auth_providers/get_results_of_wxbind', {
    contentType: true,
    query: { tmp_uid: String(tmpUid) },
  });
  const reply = envelope(response, 'the WeChat binding result');
  const message = messageOf(reply);
  return message === NO_RESULT ? undefined : { code: reply.code, message };
}

/** WeChat unbinding outcomes, as the notices tell them. */
export type UnbindResult = 'unbound' | 'notBound' | 'other';

/** Envelope code of an account that has no WeChat account bound. */
export const NOT_BOUND_CODE = 23;

/** GET "/auth_providers/unbind_wechat": success needs both code 0 and status 200. */
export async function unbindWechat(token: string, tmpUid: number): Promise<UnbindResult> {
  const response = await call('GET', '/auth_providers/unbind_wechat', {
    token,
    contentType: true,
    query: { tmp_uid: String(tmpUid) },
  });
  let code: number | undefined;
  try {
    code = envelope(response, 'the WeChat unbinding').code;
  } catch {
    return 'other';
  }
  if (code === 0 && response.status === 200) return 'unbound';
  return code === NOT_BOUND_CODE ? 'notBound' : 'other';
}
