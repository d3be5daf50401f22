import { useEffect } from 'react';
import { currentWindow, logError } from '../host';

/** Size and placement of a window (see the page definitions). */
export interface LayoutRequest {
  width: number;
  height: number;
  center: boolean;
  alwaysOnTop?: boolean;
}

/**
 * Sends the steps of a layout to the host in one go: the size, then the
 * centring, then keeping on top where asked. The host runs a window's calls
 * in the order they were sent, so the centring sees the new size without the
 * page waiting for the resize's reply (a resize keeps the host's UI thread
 * busy for tens of milliseconds, and every reply to the page waits behind it).
 */
export function applyWindowLayout({ width, height, center, alwaysOnTop }: LayoutRequest): void {
  const win = currentWindow();
  const steps: Promise<void>[] = [win.setSize(width, height)];
  if (center) steps.push(win.center());
  if (alwaysOnTop) steps.push(win.setAlwaysOnTop(true));
  Promise.all(steps).catch((err: unknown) => logError('window', `sizing to ${width}x${height} failed`, err));
}

// The route whose layout went out before its page mounted (see layoutAhead).
let sentAheadFor: string | null = null;

/**
 * Gives the window the layout of the page at `path` as the route switches to
 * it, before the page renders: the host resizes and centres the window while
 * the page is being drawn, rather than after, when the page's own first host
 * calls would wait behind the resize. The page's frame, mounting, then finds
 * the layout done.
 */
export function layoutAhead(path: string, layout: LayoutRequest): void {
  sentAheadFor = path;
  applyWindowLayout(layout);
}

/**
 * Gives the window the page's size when the page mounts, then centres it and
 * keeps it on top where the layout asks for it; nothing when the route switch
 * sent the same page's layout ahead.
 */
export function useWindowLayout(path: string, { width, height, center, alwaysOnTop }: LayoutRequest): void {
  useEffect(() => {
    if (sentAheadFor === path) {
      sentAheadFor = null;
      return;
    }
    applyWindowLayout({ width, height, center, alwaysOnTop });
  }, [path, width, height, center, alwaysOnTop]);
}
