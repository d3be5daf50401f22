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
