// The one table of the window's pages by path. The page registry fills it
// once at start-up (components cannot import pages); the router, the route
// follower and the route switch read it. Each entry carries the page's lazy
// component, made once (each page's code is its own chunk).

import { lazy, type LazyExoticComponent, type ComponentType } from 'react';
import { logError, WINDOWS, type WindowName } from '../../host';
import type { PageDefinition } from './definition';
import { switchStarts } from './showGate';

export interface PageEntry {
  page: PageDefinition;
  Component: LazyExoticComponent<ComponentType>;
}

const table = new Map<string, PageEntry>();

/** Enters the pages (a page already known keeps its entry). */
export function knowPages(definitions: Iterable<PageDefinition>): void {
  for (const page of definitions) {
    if (table.get(page.path)?.page !== page) table.set(page.path, { page, Component: lazy(page.load) });
  }
}

/** The page at `path` and its lazy component, if a page has that path. */
export function pageEntry(path: string): PageEntry | undefined {
  return table.get(path);
}

/** The declaration of the page at `path`, if any. */
export function pageAt(path: string): PageDefinition | undefined {
  return table.get(path)?.page;
}

/** Every page the table holds. */
export function knownPages(): PageDefinition[] {
  return [...table.values()].map((e) => e.page);
}

/** The path a window starts on (and falls back to). */
export function startPath(window: WindowName): string {
  return WINDOWS[window].start;
}

/**
 * The path a route switch of `window` goes to: `path` when a page has it,
 * else the window's start page, so an unknown route never leaves the window
 * without a page (and so without the route follower its pages mount).
 */
export function routeTarget(path: string, window: WindowName): string {
  return table.has(path) ? path : startPath(window);
}

/**
 * What a switch to the page at `path` starts before the page renders: its
 * window layout while the window is hidden (see showGate.ts), and its first
 * request, if it declares one: the request goes out while the page renders,
 * and before the page's mount resizes a shown window (which keeps the host's
 * UI thread busy for a while), so the reply is there by the time the page
 * asks for it.
 */
export function switchAhead(path: string): void {
  const page = table.get(path)?.page;
  if (!page) return;
  switchStarts(page);
  try {
    page.ahead?.();
  } catch (err) {
    logError('pages', `starting the first request of ${path} failed`, err);
  }
}
