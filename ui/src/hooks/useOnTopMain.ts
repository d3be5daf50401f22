import { useCallback, useEffect } from 'react';
import { currentWindow, logError, STORE_KEYS } from '../host';
import { useStoredSetting } from './useStoredSetting';

export interface OnTop {
  /** The window is kept above others ("onTopMain" is "1"). */
  onTop: boolean;
  /** Writes the opposite value and applies it. */
  toggle: () => void;
}

/**
 * The main window's always-on-top flag as the material pages keep it: read
 * from the store at mount and after every toggle, and applied to the window.
 */
export function useOnTopMain(scope: string): OnTop {
  const setting = useStoredSetting(STORE_KEYS.onTopMain, '1');
  const onTop = setting.value === '1';
  const { loaded, set } = setting;

  useEffect(() => {
    if (!loaded) return;
    currentWindow()
      .setAlwaysOnTop(onTop)
      .catch((err: unknown) => logError(scope, 'set always on top failed', err));
  }, [loaded, onTop, scope]);

  const toggle = useCallback(() => {
    set(onTop ? '0' : '1').catch((err: unknown) => logError(scope, `writing ${STORE_KEYS.onTopMain} failed`, err));
  }, [onTop, set, scope]);

  return { onTop, toggle };
}
