// The AI erase request to the account service and the reading of its reply.
// The reply is judged by HTTP status first, then by the envelope's `data`
// ({state, state_detail, image}); the caller decides what to show.

import { accountService, failureText } from '../../services';

export const ERASE_PATH = '/profiles/call_ai_erase_api';
export const ERASE_TIMEOUT_MS = 20000;

/** Error notices by HTTP status (string-table keys). */
export const ERASE_STATUS_NOTICES: Readonly<Record<number, string>> = {
  413: 'Image is too large. Please upload a smaller image.',
  400: 'Bad request. Please try again.',
  401: 'You are not signed in, or your sign-in has expired. Please sign in again.',
  429: 'Too many requests. Please try again later.',
  500: 'Internal server error. Please try again later.',
};
export const NETWORK_ERROR = 'Network error occurred. Please try again.';

export type EraseReply =
  /** The erased picture, base64 without a prefix. */
  | { ok: true; image: string }
  /** `key` is looked up in the string tables; `text` is the service's own words, shown as they are. */
  | { ok: false; key: string; text?: undefined }
  | { ok: false; text: string; key?: undefined };

interface EraseData {
  state?: unknown;
  state_detail?: unknown;
  image?: unknown;
}

// Base64 text as the service sends it (no prefix, no whitespace).
const BASE64 = /^[A-Za-z0-9+/]+={0,2}$/;

/** Reads one reply of the erase request. */
export function judgeEraseReply(status: number, body: string): EraseReply {
  const byStatus = ERASE_STATUS_NOTICES[status];
  if (byStatus) return { ok: false, key: byStatus };
  let data: EraseData | undefined;
  try {
    const parsed = JSON.parse(body) as { data?: unknown } | null;
    if (parsed && typeof parsed === 'object' && parsed.data && typeof parsed.data === 'object') {
      data = parsed.data as EraseData;
    }
  } catch {
    // Not JSON: judged as unreadable below.
  }
  if (!data || typeof data.state !== 'number') return { ok: false, key: NETWORK_ERROR };
  if (data.state !== 1) {
    const detail = typeof data.state_detail === 'string' ? data.state_detail.trim() : '';
    return detail ? { ok: false, text: detail } : { ok: false, key: NETWORK_ERROR };
  }
  if (typeof data.image !== 'string' || !BASE64.test(data.image)) return { ok: false, key: NETWORK_ERROR };
  return { ok: true, image: data.image };
}

export class EraseNoReply extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'EraseNoReply';
  }
}

/**
 * Sends picture and mask (both base64 without prefix) and resolves with the
 * judged reply. Rejects with EraseNoReply when no reply came: a transport
 * failure, or none within 20 seconds (a reply after that is ignored).
 */
export function requestErase(image: string, mask: string, token: string): Promise<EraseReply> {
  const sent = accountService.send('POST', ERASE_PATH, { json: { image, mask }, token, language: false });
  return new Promise<EraseReply>((resolve, reject) => {
    const timer = setTimeout(
      () => reject(new EraseNoReply(`no reply within ${ERASE_TIMEOUT_MS / 1000} s`)),
      ERASE_TIMEOUT_MS,
    );
    sent.then(
      (response) => {
        clearTimeout(timer);
        resolve(judgeEraseReply(response.status, typeof response.body === 'string' ? response.body : ''));
      },
      (err: unknown) => {
        clearTimeout(timer);
        reject(new EraseNoReply(failureText(err)));
      },
    );
  });
}
