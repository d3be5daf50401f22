import { useCallback, useEffect, useRef, useState } from 'react';
import { hostLog } from '../../host';
import { usePagedList, type Page, type PagedList } from '../../hooks/usePagedList';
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

export interface MaterialListing {
  list: PagedList<Material>;
  /** Lists `category` ("" for none) from the first page, even when it is the current one. */
  filter: (category: string) => void;
  /** Lists the search result for `text` from the first page; the filter stays as it was. */
  search: (text: string) => void;
}

/**
 * The material listing: the first page of a filter raced against a timer and
 * asked for again while it is late, a search without the race, and further
 * pages by the `next` address of the page before. Every filter choice or
 * search is a new run, so a reply for an older one is dropped.
 */
export function useMaterialListing(enabled = true): MaterialListing {
  const [criteria, setCriteria] = useState<ListingCriteria>({ kind: 'filter', category: '', run: 0 });
  const run = useRef(0);
  const live = useRef(true);
  // The next address of each run, written by that run's replies only.
  const nextOf = useRef(new Map<number, string | null>());
  // A filter's first page, asked for as the user chose it rather than after
  // the next render; the run's first fetch takes it over.
  const early = useRef<{ run: number; attempt: Attempt<MaterialPage> } | null>(null);
  const dropEarly = useCallback(() => {
    early.current?.attempt.abort();
    early.current = null;
  }, []);

  useEffect(() => {
    live.current = true;
    return () => {
      live.current = false;
      dropEarly();
    };
  }, [dropEarly]);

  const fetchPage = useCallback(async (c: ListingCriteria, page: number): Promise<Page<Material>> => {
    let result;
    try {
      if (page > 1) {
        const next = nextOf.current.get(c.run);
        if (!next) return { items: [], hasMore: false };
        hostLog(SCOPE, 'fetch materials');
        result = await fetchListing(next);
      } else if (c.kind === 'search') {
        result = await fetchListing(searchUrl(c.text));
      } else {
        const query = filterQuery(c.category);
        hostLog(SCOPE, query);
        hostLog(SCOPE, 'trying to get material');
        let started = early.current?.run === c.run ? early.current.attempt : null;
        if (early.current?.run === c.run) early.current = null;
        result = await raceWithReissue(
          () => {
            const attempt = started ?? listingAttempt(firstPageUrl(query));
            started = null;
            return attempt;
          },
          () => live.current && run.current === c.run,
        );
        if (!result) return { items: [], hasMore: false };
      }
    } catch (err) {
      hostLog(SCOPE, 'fail to get result');
      throw err;
    }
    hostLog(SCOPE, 'get result');
    nextOf.current.set(c.run, result.next);
    return { items: result.results, hasMore: result.next !== null };
  }, []);

  const list = usePagedList<Material, ListingCriteria>({
    criteria,
    criteriaKey: (c) => String(c.run),
    fetchPage,
    enabled,
  });

  const filter = useCallback(
    (category: string) => {
      hostLog(SCOPE, 'filter params changed');
      run.current += 1;
      nextOf.current.clear();
      dropEarly();
      if (enabled) {
        const attempt = listingAttempt(firstPageUrl(filterQuery(category)));
        // Its outcome is read by the run's fetch; a dropped one must not surface unhandled.
        attempt.reply.catch(() => undefined);
        early.current = { run: run.current, attempt };
      }
      setCriteria({ kind: 'filter', category, run: run.current });
    },
    [enabled, dropEarly],
  );

  const search = useCallback(
    (text: string) => {
      run.current += 1;
      nextOf.current.clear();
      dropEarly();
      setCriteria({ kind: 'search', text, run: run.current });
    },
    [dropEarly],
  );

  return { list, filter, search };
}
