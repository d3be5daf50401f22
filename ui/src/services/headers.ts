import { currentLanguage } from '../i18n';

/** Headers of every call to the account and material services. */
export function serviceHeaders(token: string): Record<string, string> {
  return {
    'Content-Type': 'application/json',
    'Accept-Language': currentLanguage(),
    Authorization: `Token ${token}`,
  };
}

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
