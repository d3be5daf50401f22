import { useEffect } from 'react';
import { currentWindow, logError } from '../host';
import type { WindowLayout } from '../routes';

/**
 * Gives the window the page's size when the page mounts, then centres it
 * and keeps it on top where the layout asks for it.
 */
export function useWindowLayout({ width, height, center, alwaysOnTop }: WindowLayout): void {
  useEffect(() => {
    const win = currentWindow();
    const apply = async (): Promise<void> => {
      await win.setSize(width, height);
      if (center) await win.center();
      if (alwaysOnTop) await win.setAlwaysOnTop(true);
    };
    apply().catch((err: unknown) => logError('window', `sizing to ${width}x${height} failed`, err));
  }, [width, height, center, alwaysOnTop]);
}
