import { useCallback, useEffect, useRef, useState } from 'react';
import { hostLog } from '../../host';
import { usePagedList, type Page, type PagedList } from '../../hooks/usePagedList';
import type { Material } from '../../utils/material';
import {
  fetchListing,
  filterQuery,
  firstPageUrl,
  listingAttempt,
  raceWithReissue,
  SCOPE,
  searchUrl,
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

  useEffect(() => {
    live.current = true;
    return () => {
      live.current = false;
    };
  }, []);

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
        result = await raceWithReissue(
          () => listingAttempt(firstPageUrl(query)),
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

  const filter = useCallback((category: string) => {
    hostLog(SCOPE, 'filter params changed');
    run.current += 1;
    nextOf.current.clear();
    setCriteria({ kind: 'filter', category, run: run.current });
  }, []);

  const search = useCallback((text: string) => {
    run.current += 1;
    nextOf.current.clear();
    setCriteria({ kind: 'search', text, run: run.current });
  }, []);

  return { list, filter, search };
}
