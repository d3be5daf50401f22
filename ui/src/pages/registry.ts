// The window pages: every page folder's index.ts declares its page (route,
// window layout, title bar, code); this collects them, and the router is
// built from the result. One route per page, matched exactly. The
// declarations are small and loaded at start-up; each page's own code is a
// separate chunk loaded on its first visit.

import type { ComponentType } from 'react';
import { knowPages, pageAt, type PageDefinition } from '../components/page';

const modules = import.meta.glob<{ default: PageDefinition }>('./*/index.ts', { eager: true });

/**
 * All pages, in path order. Paths are compared code unit by code unit: a
 * locale-aware comparison would set up the ICU collator in every window at
 * start-up (about 25 ms of the renderer's busiest time).
 */
export const PAGE_DEFINITIONS: readonly PageDefinition[] = Object.values(modules)
  .map((m) => m.default)
  .sort((a, b) => (a.path < b.path ? -1 : a.path > b.path ? 1 : 0));

// The window's one table of pages by path (router, route follower, route switch).
knowPages(PAGE_DEFINITIONS);
export { pageAt };

// Pages whose code was loaded before the first render (see preloadPage).
const preloaded = new Map<string, ComponentType>();

/**
 * Loads the code of the page at `path` (if a page has that path) ahead of the
 * window's first render. The router then shows that page at once instead of
 * suspending on its chunk, which would show the loading state and hold the
 * page back by React's reveal throttle.
 */
export async function preloadPage(path: string): Promise<void> {
  const page = pageAt(path);
  if (!page) return;
  const module = await page.load();
  preloaded.set(page.path, module.default);
}

/** The component preloadPage loaded for `path`, if any. */
export function preloadedPage(path: string): ComponentType | undefined {
  return preloaded.get(path);
}
