import { useCallback, useEffect, useState } from 'react';
import { invoke, logError } from '../host';
import { useHostEvent } from './useHostEvent';

export interface StoredSetting {
  /** The stored text; `fallback` while loading, when absent or when the read failed. */
  value: string;
  /** False until the first read has answered. */
  loaded: boolean;
  /** Stores a new value; resolves once the host has written it. */
  set: (value: string) => Promise<void>;
}

/**
 * One key of the host's store, kept current: read at mount and followed
 * through the "get-store" events that the host sends when a notifying key
 * changes (from this window or another).
 */
export function useStoredSetting(key: string, fallback = ''): StoredSetting {
  const [value, setValue] = useState(fallback);
  const [loaded, setLoaded] = useState(false);

  useEffect(() => {
    let live = true;
    setLoaded(false);
    invoke('get_store', { key })
      .then((stored) => {
        if (live) setValue(stored);
      })
      .catch((err: unknown) => {
        // An absent key is refused by the host; the fallback stands for it.
        if (live) setValue(fallback);
        logError('stored-setting', `reading "${key}" failed`, err);
      })
      .finally(() => {
        if (live) setLoaded(true);
      });
    return () => {
      live = false;
    };
  }, [key, fallback]);

  useHostEvent('get-store', ({ payload }) => {
    if (payload.key === key) setValue(payload.value);
  });

  const set = useCallback(
    async (next: string) => {
      await invoke('set_store', { key, value: next });
      setValue(next);
    },
    [key],
  );

  return { value, loaded, set };
}
