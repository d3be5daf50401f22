// The start-up benchmark's mark. When the host runs with LUMORA_START_MARKS=1
// it sets `window.lumoraStartMark`, and each window's first page then tells
// the add-in (the benchmark plays it) once its controls are drawn: "drawn" on
// the window's start link, after its greeting. Without the flag nothing is
// sent and nothing is forced.

import { windowStartLink } from './addin/startLink';

declare global {
  interface Window {
    /** Set by the host when the start-up benchmark asks for marks. */
    lumoraStartMark?: unknown;
  }
}

/** What a page sends on its start link once drawn (never to a real add-in). */
export const START_PAGE_DRAWN = 'drawn';

/**
 * Calls `callback` once what was just committed to the document is drawn: its
 * style and layout are worked out now; in a visible window after the next
 * frame, in a hidden one (which paints nothing until shown) at once. The call
 * comes in a task of its own, after whatever else the current one does.
 */
export function afterDrawn(callback: () => void): void {
  void document.documentElement.getBoundingClientRect();
  const task = () => setTimeout(callback, 0);
  if (document.visibilityState === 'visible' && typeof requestAnimationFrame === 'function') {
    requestAnimationFrame(task);
  } else {
    task();
  }
}

let marked = false;

/** Sends the mark for the window's first page, once, when the host asked for marks. */
export function markStartPageDrawn(): void {
  if (marked || window.lumoraStartMark !== true) return;
  marked = true;
  afterDrawn(() => windowStartLink()?.send(START_PAGE_DRAWN));
}

/** Forgets that the mark was sent (tests). */
export function resetStartMark(): void {
  marked = false;
}
