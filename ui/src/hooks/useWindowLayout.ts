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
 * Gives the window the page's size when the page mounts, then centres it and
 * keeps it on top where the layout asks for it. The steps go to the host in
 * one go: it runs a window's calls in the order they were sent, so the
 * centring sees the new size without the page waiting for the resize's reply
 * (a resize keeps the host's UI thread busy for tens of milliseconds, and
 * every reply to the page waits behind it).
 */
export function useWindowLayout({ width, height, center, alwaysOnTop }: LayoutRequest): void {
  useEffect(() => {
    const win = currentWindow();
    const steps: Promise<void>[] = [win.setSize(width, height)];
    if (center) steps.push(win.center());
    if (alwaysOnTop) steps.push(win.setAlwaysOnTop(true));
    Promise.all(steps).catch((err: unknown) => logError('window', `sizing to ${width}x${height} failed`, err));
  }, [width, height, center, alwaysOnTop]);
}
