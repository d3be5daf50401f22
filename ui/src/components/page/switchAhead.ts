// What a route switch starts for the coming page before the page renders:
// the request the page makes first, then the window's layout. The App tells
// this module the pages; the route follower calls it on each switch.

import { logError } from '../../host';
import { layoutAhead } from '../../hooks/useWindowLayout';
import type { PageDefinition } from './definition';

const pages = new Map<string, Pick<PageDefinition, 'layout' | 'ahead'>>();

/** Tells the window its pages. */
export function knowPages(definitions: Iterable<PageDefinition>): void {
  for (const page of definitions) pages.set(page.path, page);
}

/**
 * Prepares the switch to the page at `path` (nothing for a route without a
 * page): its first request goes out before the resize, which keeps the host's
 * UI thread busy for a while, so the reply is there when the host is free.
 */
export function switchAhead(path: string): void {
  const page = pages.get(path);
  if (!page) return;
  try {
    page.ahead?.();
  } catch (err) {
    logError('pages', `starting the first request of ${path} failed`, err);
  }
  layoutAhead(path, page.layout);
}
