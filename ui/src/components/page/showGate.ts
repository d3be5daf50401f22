// The window's size across route switches and shows. The add-in sends the
// route message to the pages and then the show command to the host; a switch
// in a hidden window lays the window out for the coming page at once (before
// the page renders), and the host holds its show until the page answers
// (window.showRequested, readyToShow), so the first frame on screen has the
// page's size. The page answers once the switch has reached the document.

import { applyWindowLayout, layoutKey } from '../../hooks/useWindowLayout';
import type { PageDefinition, WindowLayout } from './definition';

/** The layout sent ahead for a switch still on its way to the page's frame. */
let sentAhead: { path: string; key: string } | null = null;
/** The path a switch is on its way to, until its frame mounts. */
let switching: string | null = null;
const waiting = new Set<() => void>();

function isHidden(): boolean {
  return typeof document !== 'undefined' && document.visibilityState === 'hidden';
}

/**
 * A route switch to `page` starts. In a hidden window its layout goes to the
 * host now; a shown window keeps its size until the page's frame mounts (a
 * resize now would draw the old page at the new page's size).
 */
export function switchStarts(page: PageDefinition): void {
  switching = page.path;
  if (!isHidden()) {
    sentAhead = null;
    return;
  }
  applyWindowLayout(page.layout);
  sentAhead = { path: page.path, key: layoutKey(page.layout) };
}

/**
 * The frame of the page at `path` mounted with `layout`: lays the window out
 * for it unless the switch sent that layout ahead, and lets a held show go
 * ahead.
 */
export function frameMounted(path: string, layout: WindowLayout): void {
  const ahead = sentAhead;
  sentAhead = null;
  if (!(ahead && ahead.path === path && ahead.key === layoutKey(layout))) applyWindowLayout(layout);
  if (switching === path) {
    switching = null;
    for (const go of [...waiting]) go();
    waiting.clear();
  }
}

/**
 * Runs `go` once no switch is on its way (at once when none is). A switch
 * that never reaches its frame leaves `go` waiting: the host shows the window
 * after its own short wait, and ignores an answer that comes later.
 */
export function whenSwitched(go: () => void): void {
  if (switching === null) go();
  else waiting.add(go);
}

/** For tests: forgets every switch. */
export function resetShowGate(): void {
  sentAhead = null;
  switching = null;
  waiting.clear();
}
