import { useCallback, useMemo, useState } from 'react';

/**
 * The one guard against double actions: while a flight is up, a second start
 * is dropped. A flight is up from the first press until its task settles, or,
 * for actions whose answer arrives elsewhere (an add-in reply closing a
 * notice), from `begin()` until `end()`. The flag lives outside React state,
 * so a second click that arrives before the page redraws is dropped as well.
 */
export class SingleFlight {
  private up = false;

  constructor(private readonly onChange?: (busy: boolean) => void) {}

  get busy(): boolean {
    return this.up;
  }

  /** Takes off; false (and nothing changes) when a flight is already up. */
  begin(): boolean {
    if (this.up) return false;
    this.up = true;
    this.onChange?.(true);
    return true;
  }

  /** Lands the flight; a landing without a flight does nothing. */
  end(): void {
    if (!this.up) return;
    this.up = false;
    this.onChange?.(false);
  }

  /**
   * Runs `task` unless a flight is up; the flight lands when the task
   * settles, either way. Resolves to the task's result, or to undefined when
   * the start was dropped. A task's rejection is passed on.
   */
  async run<T>(task: () => Promise<T>): Promise<T | undefined> {
    if (!this.begin()) return undefined;
    try {
      return await task();
    } finally {
      this.end();
    }
  }
}

export interface SingleFlightHook {
  /** A flight is up: for disabling the control and showing progress. */
  busy: boolean;
  run: <T>(task: () => Promise<T>) => Promise<T | undefined>;
  flight: SingleFlight;
}

/** A `SingleFlight` for one control (or a group that must not overlap) of a component. */
export function useSingleFlight(): SingleFlightHook {
  const [busy, setBusy] = useState(false);
  const flight = useMemo(() => new SingleFlight(setBusy), []);
  const run = useCallback(<T>(task: () => Promise<T>) => flight.run(task), [flight]);
  return { busy, run, flight };
}
