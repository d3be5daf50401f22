// The window pages: one route per page, matched exactly, built from the
// page declarations (pages/<Page>/index.ts).

import type { PageDefinition, WindowLayout } from './components/page';
import { PAGE_DEFINITIONS } from './pages/registry';

export type { WindowLayout };

export interface RouteEntry extends WindowLayout {
  path: string;
  page: string;
}

export const ROUTES: readonly RouteEntry[] = PAGE_DEFINITIONS.map((p) => ({ path: p.path, page: p.name, ...p.layout }));

/** The declaration of the page at `path`, if any. */
export function pageAt(path: string): PageDefinition | undefined {
  return PAGE_DEFINITIONS.find((p) => p.path === path);
}
