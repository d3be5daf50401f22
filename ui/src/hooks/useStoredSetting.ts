import { useCallback, useEffect, useState } from 'react';
import {
  activeHostBackend,
  invoke,
  listen,
  logError,
  NOTIFYING_KEYS,
  STORE_KEYS,
  type HostBackend,
  type StoreKeyName,
} from '../host';
import { useHostEvent } from './useHostEvent';

export interface StoredSetting {
  /** The stored text; `fallback` while loading, when absent or when the read failed. */
  value: string;
  /** False until a value is known: the window's last one, or the first read's answer. */
  loaded: boolean;
  /** True once this mount's own read has answered. */
  fresh: boolean;
  /** Stores a new value; resolves once the host has written it. */
  set: (value: string) => Promise<void>;
}

// What this window last read or heard of the keys whose every write the host
// announces ("get-store"), so a page that comes back shows them at once while
// its own read is on its way. Not the token, whose read checks it with the
// account service. Kept per backend (tests install a new one each time).
const known = new WeakMap<HostBackend, Map<string, string>>();

function knownValues(): Map<string, string> | undefined {
  const backend = activeHostBackend();
  if (!backend) return undefined;
  let values = known.get(backend);
  if (!values) {
    values = new Map();
    known.set(backend, values);
  }
  return values;
}

function kept(key: string): boolean {
  return NOTIFYING_KEYS.has(key) && key !== STORE_KEYS.token;
}

function remember(key: string, value: string): void {
  if (kept(key)) knownValues()?.set(key, value);
}

function recalled(key: string): string | undefined {
  return kept(key) ? knownValues()?.get(key) : undefined;
}

/** Forgets what the window knew of `key` (removals are not announced: the remover says so). */
export function forgetStoredSetting(key: string): void {
  knownValues()?.delete(key);
}

// Announcements reach the window whether or not a page follows the key now.
listen('get-store', ({ payload }) => remember(payload.key, payload.value));

/**
 * One key of the host's store, kept current: read at mount and followed
 * through the "get-store" events that the host sends when a notifying key
 * changes (from this window or another). A notifying key the window has
 * seen before is there from the first render, then confirmed by the read.
 */
export function useStoredSetting(key: StoreKeyName, fallback = ''): StoredSetting {
  const [value, setValue] = useState(() => recalled(key) ?? fallback);
  const [loaded, setLoaded] = useState(() => recalled(key) !== undefined);
  const [fresh, setFresh] = useState(false);

  useEffect(() => {
    let live = true;
    const before = recalled(key);
    setLoaded(before !== undefined);
    setFresh(false);
    if (before !== undefined) setValue(before);
    invoke('get_store', { key })
      .then((stored) => {
        remember(key, stored);
        if (live) setValue(stored);
      })
      .catch((err: unknown) => {
        // An absent key is refused by the host; the fallback stands for it.
        if (live) setValue(fallback);
        logError('stored-setting', `reading "${key}" failed`, err);
      })
      .finally(() => {
        if (!live) return;
        setLoaded(true);
        setFresh(true);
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
      remember(key, next);
      setValue(next);
    },
    [key],
  );

  return { value, loaded, fresh, set };
}
