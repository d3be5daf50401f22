// Following an upload the host is sending: a transfer named with a progress
// id can be asked how far it got and be cancelled.

import { http, logError, type TransferProgress } from '../host';

/** The host's failure text of a transfer the page cancelled. */
export const CANCELLED = 'request cancelled';

let sequence = 0;

/** A progress id unique within this page. */
export function newProgressId(): string {
  sequence += 1;
  return `upload-${Date.now().toString(36)}-${sequence}`;
}

/** Whether a failure is the page's own cancellation. */
export function isCancelled(err: unknown): boolean {
  return err instanceof Error && err.message.endsWith(CANCELLED);
}

/**
 * Asks for the progress of transfer `id` every `intervalMs` and reports it
 * while the transfer is in flight. Returns the function that stops asking.
 */
export function pollProgress(
  id: string,
  onProgress: (progress: TransferProgress) => void,
  intervalMs = 200,
): () => void {
  let stopped = false;
  const tick = (): void => {
    http.progress(id).then(
      (p) => {
        if (!stopped && p) onProgress(p);
      },
      (err: unknown) => logError('transfer', `progress of ${id} unavailable`, err),
    );
  };
  const timer = setInterval(tick, intervalMs);
  return () => {
    stopped = true;
    clearInterval(timer);
  };
}

/** Cancels transfer `id`; its request then fails with CANCELLED. */
export function cancelTransfer(id: string): void {
  http.abort(id).catch((err: unknown) => logError('transfer', `cancelling ${id} failed`, err));
}
