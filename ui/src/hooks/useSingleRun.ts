import { useCallback, useRef, useState } from 'react';

/**
 * Runs one task at a time: a second start while a task runs (a double click
 * that arrives before the button is disabled) is dropped. `busy` is for the
 * button; the ref is what actually guards, since state updates lag a click.
 */
export type SingleRun = [busy: boolean, run: (task: () => Promise<void>) => Promise<void>];

export function useSingleRun(): SingleRun {
  const running = useRef(false);
  const [busy, setBusy] = useState(false);
  const run = useCallback(async (task: () => Promise<void>) => {
    if (running.current) return;
    running.current = true;
    setBusy(true);
    try {
      await task();
    } finally {
      running.current = false;
      setBusy(false);
    }
  }, []);
  return [busy, run];
}
