// The WeChat QR flows (sign-in on the account page, binding on the profile
// page): a random id that ties the QR page to the polling requests, the small
// window that shows the QR page, and the polling that waits for the scan.

import { useEffect } from 'react';
import { logError, windows } from '../host';
import { useLatest } from './useLatest';

/** Size of a QR window, in logical pixels. */
export const QR_WINDOW_WIDTH = 365.63;
export const QR_WINDOW_HEIGHT = 459.63;

/** How often the service is asked for the scan's result. */
export const QR_POLL_INTERVAL_MS = 1500;

/**
 * A random non-negative integer below the current Unix time in seconds, from
 * the system's cryptographically secure source.
 */
export function chooseTmpUid(nowMs: number = Date.now()): number {
  const limit = Math.floor(nowMs / 1000);
  if (limit <= 1) return 0;
  // Draws above the largest multiple of `limit` are redrawn, so every value is
  // equally likely.
  const range = 2 ** 32;
  const accept = range - (range % limit);
  const word = new Uint32Array(1);
  for (;;) {
    crypto.getRandomValues(word);
    const drawn = word[0] as number;
    if (drawn < accept) return drawn % limit;
  }
}

/** Opens the QR window: centred, always on top, not resizable, visible at once. */
export function openQrWindow(label: string, url: string, title: string): Promise<void> {
  return windows.create({
    label,
    url,
    title,
    width: QR_WINDOW_WIDTH,
    height: QR_WINDOW_HEIGHT,
    center: true,
    alwaysOnTop: true,
    resizable: false,
  });
}

export interface QrPolling<R> {
  /** Label of the QR window being watched. */
  label: string;
  /** Polling runs while this is true. */
  active: boolean;
  /** Scope of the log lines. */
  scope: string;
  /** Asks the service once; undefined while there is no result. */
  poll: () => Promise<R | undefined>;
  /** The first result; the QR window has been asked to close. */
  onResult: (result: R) => void;
  /** No result, and the user has closed the QR window. */
  onWindowClosed: () => void;
}

/**
 * Polls every 1.5 seconds while `active`. Polls do not wait for each other, so
 * a slow service sees overlapping requests; only the first answer that ends
 * the wait is acted on, and nothing after the component unmounts or `active`
 * turns false. A failed poll is logged (once per run of failures) and polling
 * goes on.
 */
export function useQrWindowPolling<R>({ label, active, scope, poll, onResult, onWindowClosed }: QrPolling<R>): void {
  const handlers = useLatest({ poll, onResult, onWindowClosed });

  useEffect(() => {
    if (!active) return;
    let ended = false;
    let failing = false;
    const end = (): void => {
      ended = true;
      clearInterval(timer);
    };
    const tick = async (): Promise<void> => {
      try {
        const result = await handlers.current.poll();
        if (ended) return;
        failing = false;
        if (result !== undefined) {
          end();
          windows.close(label).catch((err: unknown) => logError(scope, `closing ${label} failed`, err));
          handlers.current.onResult(result);
          return;
        }
        const open = await windows.exists(label);
        if (ended || open) return;
        end();
        handlers.current.onWindowClosed();
      } catch (err) {
        if (!failing) logError(scope, 'asking for the QR result failed', err);
        failing = true;
      }
    };
    const timer = setInterval(() => void tick(), QR_POLL_INTERVAL_MS);
    return end;
  }, [active, label, scope, handlers]);
}
