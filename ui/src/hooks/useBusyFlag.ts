import { useCallback, useEffect, useRef, useState } from 'react';
import { hostLog } from '../host';
import i18n from '../i18n';
import { message } from '../notices';

/**
 * How long the busy overlay of an insertion waits for the add-in's answer.
 * An add-in that never answers (not running, or it lost the request) would
 * otherwise leave the page blocked for good.
 */
export const BUSY_TIMEOUT_MS = 30000;

export interface BusyFlag {
  on: boolean;
  set: (busy: boolean) => void;
  clear: () => void;
}

/** A busy flag that clears itself, with a notice, when nothing clears it in time. */
export function useBusyFlag(scope: string, timeoutMs = BUSY_TIMEOUT_MS): BusyFlag {
  const [on, setOn] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  useEffect(() => () => clearTimeout(timer.current), []);

  const set = useCallback(
    (busy: boolean) => {
      clearTimeout(timer.current);
      setOn(busy);
      if (!busy) return;
      timer.current = setTimeout(() => {
        hostLog(scope, `no answer from the add-in after ${timeoutMs} ms: busy overlay removed`);
        setOn(false);
        message.info(i18n.t('The add-in did not answer. Is the presentation program open?'));
      }, timeoutMs);
    },
    [scope, timeoutMs],
  );
  const clear = useCallback(() => set(false), [set]);
  return { on, set, clear };
}
