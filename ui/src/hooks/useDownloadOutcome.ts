import { useCallback, useState } from 'react';
import { useHostEvent } from './useHostEvent';

/** Which notice the add-in's answer to an insertion calls for. */
export type DownloadOutcome = 'inserted' | 'select_slide' | 'wait_previous';

export interface DownloadNoticeState {
  open: boolean;
  /** What the open notice says. */
  outcome: DownloadOutcome;
  /** Closes the notice: both flags are set again. */
  close: () => void;
}

interface Flags {
  open: boolean;
  slideSelected: boolean;
  previousFinished: boolean;
}

const INITIAL: Flags = { open: false, slideSelected: true, previousFinished: true };

/** The slide warning wins over the wait warning; success when neither flag is cleared. */
export function outcomeOf(flags: Pick<Flags, 'slideSelected' | 'previousFinished'>): DownloadOutcome {
  if (!flags.slideSelected) return 'select_slide';
  if (!flags.previousFinished) return 'wait_previous';
  return 'inserted';
}

/**
 * The notice that reports how an insertion went, from the host events the
 * add-in's answer becomes ("confirm_download", "select_slide",
 * "wait_previous_download"). Their payloads are not read.
 *
 * `onOutcome` runs when the answer arrives, not when the notice closes: what
 * waits for the answer (a busy overlay, a guard against a second insertion)
 * is released by the answer itself, however long the notice stays.
 */
export function useDownloadOutcome(onOutcome?: () => void): DownloadNoticeState {
  const [flags, setFlags] = useState<Flags>(INITIAL);

  useHostEvent('confirm_download', () => {
    onOutcome?.();
    setFlags((f) => ({ ...f, open: true }));
  });
  useHostEvent('select_slide', () => {
    onOutcome?.();
    setFlags((f) => ({ ...f, open: true, slideSelected: false }));
  });
  useHostEvent('wait_previous_download', () => {
    onOutcome?.();
    setFlags((f) => ({ ...f, open: true, previousFinished: false }));
  });

  const close = useCallback(() => setFlags(INITIAL), []);

  return { open: flags.open, outcome: outcomeOf(flags), close };
}
