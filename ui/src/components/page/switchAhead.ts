// What a route switch starts for the coming page before the page renders:
// the request the page makes first on mounting (see PageDefinition.ahead).
// The App tells this module the pages; the route follower calls it on each
// switch to another page.

import { logError } from '../../host';
import type { PageDefinition } from './definition';

const pages = new Map<string, Pick<PageDefinition, 'ahead'>>();

/** Tells the window its pages. */
export function knowPages(definitions: Iterable<PageDefinition>): void {
  for (const page of definitions) pages.set(page.path, page);
}

/**
 * Starts the first request of the page at `path`, if it declares one: the
 * request goes out while the page renders, and before the page's mount
 * resizes the window (which keeps the host's UI thread busy for a while), so
 * the reply is there by the time the page asks for it.
 */
export function switchAhead(path: string): void {
  try {
    pages.get(path)?.ahead?.();
  } catch (err) {
    logError('pages', `starting the first request of ${path} failed`, err);
  }
}
