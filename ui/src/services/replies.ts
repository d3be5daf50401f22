// Reading replies: shared by the clients and the callers that judge a reply
// themselves.

/** Parses a reply body read as text; empty text is `undefined`, bad JSON throws. */
export function parseJsonBody(text: string): unknown {
  if (text.trim() === '') return undefined;
  return JSON.parse(text) as unknown;
}

/** The text of a failure, for notices and logs. */
export function failureText(err: unknown): string {
  if (err instanceof Error) return err.message;
  return String(err);
}
