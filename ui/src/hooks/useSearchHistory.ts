import { useCallback, useState } from 'react';
import { logError } from '../host';
import { parseSearchHistory, recordSearch, SEARCH_HISTORY_KEY } from '../utils/searchHistory';

export interface SearchHistory {
  entries: string[];
  /** Puts a non-empty text at the front and saves. */
  record: (text: string) => void;
  /** Removes one entry and saves. */
  remove: (text: string) => void;
  /** Empties the history and saves. */
  clear: () => void;
}

function load(): string[] {
  try {
    return parseSearchHistory(window.localStorage.getItem(SEARCH_HISTORY_KEY));
  } catch (err) {
    logError('search-history', 'reading the search history failed', err);
    return [];
  }
}

function save(entries: string[]): void {
  try {
    window.localStorage.setItem(SEARCH_HISTORY_KEY, JSON.stringify(entries));
  } catch (err) {
    logError('search-history', 'saving the search history failed', err);
  }
}

/**
 * The search history in the webview's local storage, loaded when the
 * component mounts. The material pages share the key, so both see one history.
 */
export function useSearchHistory(): SearchHistory {
  const [entries, setEntries] = useState(load);
  const update = useCallback((change: (old: string[]) => string[]) => {
    setEntries((old) => {
      const next = change(old);
      save(next);
      return next;
    });
  }, []);
  return {
    entries,
    record: useCallback(
      (text: string) => {
        if (text !== '') update((old) => recordSearch(old, text));
      },
      [update],
    ),
    remove: useCallback((text: string) => update((old) => old.filter((e) => e !== text)), [update]),
    clear: useCallback(() => update(() => []), [update]),
  };
}
