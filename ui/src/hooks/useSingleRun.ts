import { useCallback } from 'react';
import { useSingleFlight } from './useSingleFlight';

/**
 * Runs one task at a time: a second start while a task runs (a double click
 * that arrives before the button is disabled) is dropped. `busy` is for the
 * button. The form kit's shape of `useSingleFlight`.
 */
export type SingleRun = [busy: boolean, run: (task: () => Promise<void>) => Promise<void>];

export function useSingleRun(): SingleRun {
  const { busy, run } = useSingleFlight();
  const runVoid = useCallback(
    async (task: () => Promise<void>) => {
      await run(task);
    },
    [run],
  );
  return [busy, runVoid];
}
