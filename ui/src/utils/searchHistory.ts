// The search history shared by the material pages: at most 10 texts, most
// recent first, no duplicates. Pure.

export const SEARCH_HISTORY_KEY = 'searchHistory';
export const SEARCH_HISTORY_MAX = 10;

/** `text` moved (or put) to the front; empty text changes nothing. */
export function recordSearch(history: readonly string[], text: string): string[] {
  if (text === '') return [...history];
  return [text, ...history.filter((h) => h !== text)].slice(0, SEARCH_HISTORY_MAX);
}

/** Reads the stored JSON; anything that is not an array of texts gives an empty history. */
export function parseSearchHistory(stored: string | null): string[] {
  if (!stored) return [];
  try {
    const value = JSON.parse(stored) as unknown;
    if (!Array.isArray(value)) return [];
    return value.filter((v): v is string => typeof v === 'string').slice(0, SEARCH_HISTORY_MAX);
  } catch {
    return [];
  }
}

/** A chip's label: the first 10 characters plus "..." when longer. */
export function historyChipLabel(text: string): string {
  return text.length > 10 ? `${text.slice(0, 10)}...` : text;
}
