// Every page folder's index.ts declares its page; this collects them. The
// declarations are small and loaded at start-up; each page's own code is a
// separate chunk loaded on its first visit.

import type { PageDefinition } from '../components/page';

const modules = import.meta.glob<{ default: PageDefinition }>('./*/index.ts', { eager: true });

/**
 * All pages, in path order. Paths are compared code unit by code unit: a
 * locale-aware comparison would set up the ICU collator in every window at
 * start-up (about 25 ms of the renderer's busiest time).
 */
export const PAGE_DEFINITIONS: readonly PageDefinition[] = Object.values(modules)
  .map((m) => m.default)
  .sort((a, b) => (a.path < b.path ? -1 : a.path > b.path ? 1 : 0));
