import { currentWindow, logError } from '../host';

/** Size and placement of a window (see the page definitions). */
export interface LayoutRequest {
  width: number;
  height: number;
  center: boolean;
  alwaysOnTop?: boolean;
}

/** Tells two layouts apart. */
export function layoutKey({ width, height, center, alwaysOnTop }: LayoutRequest): string {
  return `${width}x${height} ${center ? 'centred' : 'in place'}${alwaysOnTop ? ' on top' : ''}`;
}

/**
 * Gives the window a page's size, then centres it and keeps it on top where
 * the layout asks for it. The steps go to the host in one go: it runs a
 * window's calls in the order they were sent, so the centring sees the new
 * size without the page waiting for the resize's reply (a resize of a shown
 * window keeps the host's UI thread busy for tens of milliseconds, and every
 * reply to the page waits behind it), and so does a call sent after them.
 */
export function applyWindowLayout({ width, height, center, alwaysOnTop }: LayoutRequest): void {
  const win = currentWindow();
  const steps: Promise<void>[] = [win.setSize(width, height)];
  if (center) steps.push(win.center());
  if (alwaysOnTop) steps.push(win.setAlwaysOnTop(true));
  Promise.all(steps).catch((err: unknown) => logError('window', `sizing to ${width}x${height} failed`, err));
}
