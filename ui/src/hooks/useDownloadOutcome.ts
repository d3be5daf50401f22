import { useCallback, useState } from 'react';
import { useHostEvent } from './useHostEvent';

/** Which notice the add-in's answer to an insertion calls for. */
export type DownloadOutcome = 'inserted' | 'select_slide' | 'wait_previous';

export interface DownloadNoticeState {
  open: boolean;
  /** What the open notice says. */
  outcome: DownloadOutcome;
  /** Closes the notice: `onClosed` runs, then both flags are set again. */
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
 */
export function useDownloadOutcome(onClosed?: () => void): DownloadNoticeState {
  const [flags, setFlags] = useState<Flags>(INITIAL);

  useHostEvent('confirm_download', () => setFlags((f) => ({ ...f, open: true })));
  useHostEvent('select_slide', () => setFlags((f) => ({ ...f, open: true, slideSelected: false })));
  useHostEvent('wait_previous_download', () => setFlags((f) => ({ ...f, open: true, previousFinished: false })));

  const close = useCallback(() => {
    onClosed?.();
    setFlags(INITIAL);
  }, [onClosed]);

  return { open: flags.open, outcome: outcomeOf(flags), close };
}
