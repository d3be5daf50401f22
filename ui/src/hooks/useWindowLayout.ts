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
 * Gives the window the page's size when the page mounts, then centres it
 * and keeps it on top where the layout asks for it. Steps still pending when
 * the page goes (a quick change of route) are dropped, so a page that left
 * cannot move the window of the page that came.
 */
export function useWindowLayout({ width, height, center, alwaysOnTop }: LayoutRequest): void {
  useEffect(() => {
    const win = currentWindow();
    let live = true;
    const apply = async (): Promise<void> => {
      await win.setSize(width, height);
      if (live && center) await win.center();
      if (live && alwaysOnTop) await win.setAlwaysOnTop(true);
    };
    apply().catch((err: unknown) => logError('window', `sizing to ${width}x${height} failed`, err));
    return () => {
      live = false;
    };
  }, [width, height, center, alwaysOnTop]);
}
