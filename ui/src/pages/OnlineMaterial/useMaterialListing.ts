import { useInfiniteQuery, type QueryFunctionContext } from '@tanstack/react-query';
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { hostLog, logError } from '../../host';
import type { Material, MaterialPage } from '../../utils/material';
import {
  fetchListing,
  filterQuery,
  firstPageUrl,
  listingAttempt,
  raceWithReissue,
  SCOPE,
  searchUrl,
  type Attempt,
} from './materialApi';

/** What the grid lists: a filter (subject and category) or a text search. */
export type ListingCriteria =
  { kind: 'filter'; category: string; run: number } | { kind: 'search'; text: string; run: number };

type ListingKey = readonly ['material-listing', ListingCriteria];

/** The listing as the grid shows it. */
export interface MaterialList {
  /** The records of every page loaded so far, in order. */
  items: Material[];
  /** A page is being loaded. */
  loading: boolean;
  /** The last load failed (the pages loaded before it stay). */
  error: Error | null;
  /** Pages loaded so far for the current filter or search. */
  pages: number;
  /** Loads the next page unless one is loading, the last failed or there is none. */
  loadMore: () => void;
  /** Asks again for the page that failed. */
  retry: () => void;
}

export interface MaterialListing {
  list: MaterialList;
  /** Lists `category` ("" for none) from the first page, even when it is the current one. */
  filter: (category: string) => void;
  /** Lists the search result for `text` from the first page; the filter stays as it was. */
  search: (text: string) => void;
}

const NO_PAGE: MaterialPage = { results: [], next: null };

/**
 * The material listing, an infinite query per filter choice or search: the
 * first page of a filter raced against a timer and asked for again while it
 * is late, a search without the race, and further pages by the `next`
 * address of the page before. Every choice is a new run and so a new query
 * key: a reply for an older run lands in that run's query, which nothing
 * shows any more.
 */
export function useMaterialListing(): MaterialListing {
  const [criteria, setCriteria] = useState<ListingCriteria>({ kind: 'filter', category: '', run: 0 });
  const run = useRef(0);
  // A filter's first page, asked for as the user chose it rather than after
  // the next render; the run's first fetch takes it over.
  const early = useRef<{ run: number; attempt: Attempt<MaterialPage> } | null>(null);
  const dropEarly = useCallback(() => {
    early.current?.attempt.abort();
    early.current = null;
  }, []);
  useEffect(() => dropEarly, [dropEarly]);

  const fetchPage = useCallback(
    async ({
      queryKey: [, c],
      pageParam: next,
      signal,
    }: QueryFunctionContext<ListingKey, string | null>): Promise<MaterialPage> => {
      let result;
      try {
        if (next !== null) {
          hostLog(SCOPE, 'fetch materials');
          result = await fetchListing(next);
        } else if (c.kind === 'search') {
          result = await fetchListing(searchUrl(c.text));
        } else {
          const query = filterQuery(c.category);
          hostLog(SCOPE, query);
          hostLog(SCOPE, 'trying to get material');
          let started = early.current?.run === c.run ? early.current.attempt : null;
          if (started) early.current = null;
          // The query is cancelled once nothing shows its run (another choice, or the page left).
          result = await raceWithReissue(
            () => {
              const attempt = started ?? listingAttempt(firstPageUrl(query));
              started = null;
              return attempt;
            },
            () => !signal.aborted,
          );
          if (!result) return NO_PAGE;
        }
      } catch (err) {
        hostLog(SCOPE, 'fail to get result');
        logError(SCOPE, `loading ${next ?? 'the first page'} failed`, err);
        throw err;
      }
      hostLog(SCOPE, 'get result');
      return result;
    },
    [],
  );

  const query = useInfiniteQuery({
    queryKey: ['material-listing', criteria] as ListingKey,
    queryFn: fetchPage,
    initialPageParam: null as string | null,
    getNextPageParam: (last) => last.next,
    // The first page of a filter has its own tries; a failed next page waits for the user's retry.
    retry: false,
    // A run's pages are never asked for again (no refetch on focus), nor kept once the run is left.
    staleTime: Infinity,
    gcTime: 0,
  });

  const { data, error, isFetching, isError, hasNextPage, fetchNextPage, refetch } = query;
  // A second trigger while a page loads joins that load (cancelRefetch: false) instead of asking again.
  const loadMore = useCallback(() => {
    if (hasNextPage && !isFetching && !isError) void fetchNextPage({ cancelRefetch: false });
  }, [hasNextPage, isFetching, isError, fetchNextPage]);
  const retry = useCallback(() => {
    if (isFetching) return;
    // A failed next page is asked for again; without any page, the first one.
    if (data) void fetchNextPage({ cancelRefetch: false });
    else void refetch({ cancelRefetch: false });
  }, [data, isFetching, fetchNextPage, refetch]);

  const items = useMemo(() => data?.pages.flatMap((p) => p.results) ?? [], [data]);
  const list: MaterialList = {
    items,
    loading: isFetching,
    error: isFetching ? null : error,
    pages: data?.pages.length ?? 0,
    loadMore,
    retry,
  };

  const filter = useCallback(
    (category: string) => {
      hostLog(SCOPE, 'filter params changed');
      run.current += 1;
      dropEarly();
      const attempt = listingAttempt(firstPageUrl(filterQuery(category)));
      // Its outcome is read by the run's fetch; a dropped one must not surface unhandled.
      attempt.reply.catch(() => undefined);
      early.current = { run: run.current, attempt };
      setCriteria({ kind: 'filter', category, run: run.current });
    },
    [dropEarly],
  );

  const search = useCallback(
    (text: string) => {
      run.current += 1;
      dropEarly();
      setCriteria({ kind: 'search', text, run: run.current });
    },
    [dropEarly],
  );

  return { list, filter, search };
}
