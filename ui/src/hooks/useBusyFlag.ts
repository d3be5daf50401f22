import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { hostLog } from '../host';
import i18n from '../i18n';
import { message } from '../notices';
import { SingleFlight } from './useSingleFlight';

/**
 * How long the busy overlay of an insertion waits for the add-in's answer.
 * An add-in that never answers (not running, or it lost the request) would
 * otherwise leave the page blocked for good.
 */
export const BUSY_TIMEOUT_MS = 30000;

export interface BusyFlag {
  on: boolean;
  /** `set(true)` answers false, and changes nothing, while the flag is already on. */
  set: (busy: boolean) => boolean;
  clear: () => void;
}

/**
 * A busy flag that clears itself, with a notice, when nothing clears it in
 * time. It is a single flight: an action that finds it on is a second press
 * of one already under way (a control above the overlay, a double key press).
 */
export function useBusyFlag(scope: string, timeoutMs = BUSY_TIMEOUT_MS): BusyFlag {
  const [on, setOn] = useState(false);
  const flight = useMemo(() => new SingleFlight(setOn), []);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  useEffect(() => () => clearTimeout(timer.current), []);

  const set = useCallback(
    (busy: boolean): boolean => {
      if (!busy) {
        clearTimeout(timer.current);
        flight.end();
        return true;
      }
      if (!flight.begin()) return false;
      timer.current = setTimeout(() => {
        hostLog(scope, `no answer from the add-in after ${timeoutMs} ms: busy overlay removed`);
        flight.end();
        message.info(i18n.t('The add-in did not answer. Is the presentation program open?'));
      }, timeoutMs);
      return true;
    },
    [scope, timeoutMs, flight],
  );
  const clear = useCallback(() => {
    set(false);
  }, [set]);
  return { on, set, clear };
}
