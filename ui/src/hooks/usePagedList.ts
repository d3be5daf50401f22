import { useCallback, useEffect, useRef, useState } from 'react';
import { logError } from '../host';

/** One page of a paged listing. */
export interface Page<T> {
  items: T[];
  /** Whether a further page may exist. */
  hasMore: boolean;
}

export interface PagedListOptions<T, C> {
  /** What is listed (category, search text, folder...). A new value starts again at page 1. */
  criteria: C;
  /** Compares criteria; a new object with the same content does not reload. Default: JSON text. */
  criteriaKey?: (criteria: C) => string;
  /** Loads page `page` (1-based) of `criteria`. */
  fetchPage: (criteria: C, page: number) => Promise<Page<T>>;
  /** False: nothing is loaded (e.g. until the user has signed in). */
  enabled?: boolean;
}

export interface PagedList<T> {
  items: T[];
  /** A page is being loaded. */
  loading: boolean;
  /** The last load failed (the items loaded before it stay). */
  error: Error | null;
  hasMore: boolean;
  /** Pages loaded so far. */
  page: number;
  /** Loads the next page unless one is loading, the last failed or there is none. */
  loadMore: () => void;
  /** Starts again at page 1 with the current criteria. */
  reload: () => void;
  /** Retries the page that failed. */
  retry: () => void;
}

/**
 * A listing loaded page by page and appended. A change of criteria (or
 * `reload`) starts again at page 1; a reply to an older criteria or an
 * earlier reload arrives stale and is dropped, so a slow first search cannot
 * overwrite a later one.
 */
export function usePagedList<T, C>({
  criteria,
  criteriaKey = (c) => JSON.stringify(c),
  fetchPage,
  enabled = true,
}: PagedListOptions<T, C>): PagedList<T> {
  const [items, setItems] = useState<T[]>([]);
  const [page, setPage] = useState(0);
  const [hasMore, setHasMore] = useState(true);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState<Error | null>(null);

  // Generation of the listing; a reply carries the one it was asked in.
  const generation = useRef(0);
  const inFlight = useRef(false);
  const state = useRef({ page: 0, hasMore: true, failed: false });
  const latest = useRef({ criteria, fetchPage });
  latest.current = { criteria, fetchPage };

  const load = useCallback((pageNo: number, gen: number) => {
    inFlight.current = true;
    setLoading(true);
    setError(null);
    state.current.failed = false;
    const { criteria: c, fetchPage: fetch } = latest.current;
    fetch(c, pageNo).then(
      (result) => {
        if (gen !== generation.current) return;
        inFlight.current = false;
        state.current = { page: pageNo, hasMore: result.hasMore, failed: false };
        setItems((old) => (pageNo === 1 ? result.items : [...old, ...result.items]));
        setPage(pageNo);
        setHasMore(result.hasMore);
        setLoading(false);
      },
      (err: unknown) => {
        if (gen !== generation.current) return;
        inFlight.current = false;
        state.current.failed = true;
        logError('paged-list', `loading page ${pageNo} failed`, err);
        setError(err instanceof Error ? err : new Error(String(err)));
        setLoading(false);
      },
    );
  }, []);

  const restart = useCallback(() => {
    generation.current += 1;
    state.current = { page: 0, hasMore: true, failed: false };
    setItems([]);
    setPage(0);
    setHasMore(true);
    load(1, generation.current);
  }, [load]);

  const key = criteriaKey(criteria);
  useEffect(() => {
    if (!enabled) {
      generation.current += 1;
      inFlight.current = false;
      setLoading(false);
      return;
    }
    restart();
  }, [key, enabled, restart]);

  const loadMore = useCallback(() => {
    const s = state.current;
    if (!enabled || inFlight.current || s.failed || !s.hasMore || s.page === 0) return;
    load(s.page + 1, generation.current);
  }, [enabled, load]);

  const retry = useCallback(() => {
    if (!enabled || inFlight.current) return;
    load(state.current.page + 1, generation.current);
  }, [enabled, load]);

  return { items, loading, error, hasMore, page, loadMore, reload: restart, retry };
}
