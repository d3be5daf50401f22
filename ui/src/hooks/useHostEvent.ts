import { useEffect } from 'react';
import { listen, type HostEvent, type HostEventName } from '../host';
import { useLatest } from './useLatest';

/**
 * Calls `handler` for every `name` event while the component is mounted.
 * The subscription is made once; the latest handler is the one called.
 */
export function useHostEvent<K extends HostEventName>(name: K, handler: (event: HostEvent<K>) => void): void {
  const latest = useLatest(handler);
  useEffect(() => listen(name, (event) => latest.current(event)), [name, latest]);
}
