// Reading replies: shared by the clients and the callers that judge a reply
// themselves.

import i18n from '../i18n';

/**
 * A reply that could not be read (no JSON, no envelope). Its text names the
 * request and the status for the log; the user is told what failed in
 * their own language, never the developer's text or the body.
 */
export class UnreadableReply extends Error {}

/** Parses a reply body read as text; empty text is `undefined`, bad JSON throws. */
export function parseJsonBody(text: string): unknown {
  if (text.trim() === '') return undefined;
  return JSON.parse(text) as unknown;
}

/** The text of a failure, for notices (an unreadable reply in the page's language). */
export function failureText(err: unknown): string {
  if (err instanceof UnreadableReply) return i18n.t('Network error occurred. Please try again.');
  if (err instanceof Error) return err.message;
  return String(err);
}

/** Reply envelope of the account and material services. */
export interface ServiceReply<T = unknown> {
  code: number;
  message?: string;
  detail?: string;
  data?: T;
}

/**
 * The envelope of a reply; undefined for an empty body. A body that is no
 * JSON object with a numeric `code` throws; its text is not for the user (an
 * error page of a proxy, say).
 */
export function readEnvelope<T = unknown>(response: { status: number; body: string }): ServiceReply<T> | undefined {
  let body: unknown;
  try {
    body = parseJsonBody(response.body);
  } catch {
    throw new UnreadableReply(`unreadable reply (status ${response.status})`);
  }
  if (body === undefined) return undefined;
  if (typeof body !== 'object' || body === null || typeof (body as { code?: unknown }).code !== 'number') {
    throw new UnreadableReply(`unreadable reply (status ${response.status})`);
  }
  return body as ServiceReply<T>;
}

/** The envelope of a reply where "204 No Content" is a success without data. */
export function envelopeOrNoContent<T = unknown>(response: {
  status: number;
  body: string;
}): ServiceReply<T> | undefined {
  return response.status === 204 ? { code: 0 } : readEnvelope<T>(response);
}

/** Whether the service refused: an envelope whose `code` is not 0. */
export function isRefusal(reply: ServiceReply): boolean {
  return reply.code !== 0;
}

/**
 * The service's own text for the user in a reply body (an envelope or an
 * error body): its `message`, else its `detail`; '' when it gave neither.
 */
export function serviceText(body: unknown): string {
  if (typeof body !== 'object' || body === null) return '';
  const { message, detail } = body as { message?: unknown; detail?: unknown };
  if (typeof message === 'string') return message;
  return typeof detail === 'string' ? detail : '';
}
