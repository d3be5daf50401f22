import { useEffect, useRef } from 'react';
import { ECHO_ADDR } from '../../host';
import type { ReportCallback } from './policy';

export const ECHO_INTERVAL_MS = 5000;
export const ECHO_TIMEOUT_MS = 5000;

// Polling runs only in the user agents the webview runtime presents.
const POLLING_AGENTS = /Windows.*Chrome|Windows.*Firefox|Linux.*Chrome/;

/** One GET of the echo endpoint with the page's own network stack. */
export async function probeEcho(url: string, timeoutMs = ECHO_TIMEOUT_MS): Promise<boolean> {
  const abort = new AbortController();
  const timer = setTimeout(() => abort.abort(), timeoutMs);
  try {
    const response = await fetch(url, { method: 'GET', cache: 'no-store', signal: abort.signal });
    return response.status !== 0;
  } catch (err) {
    console.warn(`[detector] echo probe of ${url} failed`, err);
    return false;
  } finally {
    clearTimeout(timer);
  }
}

/**
 * Watches the network for a signed-out window: probes the echo endpoint every
 * 5 seconds and passes on the system's online and offline events. Every
 * result is reported. Draws nothing.
 */
export function Detector({ onReport }: { onReport: ReportCallback }) {
  const report = useRef(onReport);
  report.current = onReport;

  useEffect(() => {
    const online = (): void => report.current(true, 'normal');
    const offline = (): void => report.current(false, 'normal');
    window.addEventListener('online', online);
    window.addEventListener('offline', offline);
    let timer: ReturnType<typeof setInterval> | undefined;
    let live = true;
    if (POLLING_AGENTS.test(navigator.userAgent)) {
      timer = setInterval(() => {
        void probeEcho(ECHO_ADDR()).then((ok) => {
          if (live) report.current(ok, 'normal');
        });
      }, ECHO_INTERVAL_MS);
    }
    return () => {
      live = false;
      window.removeEventListener('online', online);
      window.removeEventListener('offline', offline);
      if (timer) clearInterval(timer);
    };
  }, []);

  return null;
}
