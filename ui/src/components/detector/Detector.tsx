import { useEffect, useRef } from 'react';
import { ECHO_ADDR, http } from '../../host';
import type { ReportCallback } from './policy';

export const ECHO_INTERVAL_MS = 5000;
export const ECHO_TIMEOUT_MS = 5000;

// Polling runs only in the user agents the webview runtime presents.
const POLLING_AGENTS = /Windows.*Chrome|Windows.*Firefox|Linux.*Chrome/;

let probes = 0;

/**
 * One GET of the echo endpoint, through the host like every request of a
 * page (the documents' policy lets a page's own fetch reach nothing else).
 * Any answer with a status is online; a failed transfer or no answer in
 * `timeoutMs` is offline, and the request is then cancelled.
 */
export async function probeEcho(url: string, timeoutMs = ECHO_TIMEOUT_MS): Promise<boolean> {
  const progressId = `echo-probe-${++probes}`;
  let timer: ReturnType<typeof setTimeout> | undefined;
  const timedOut = new Promise<'timeout'>((resolve) => {
    timer = setTimeout(() => resolve('timeout'), timeoutMs);
  });
  try {
    const answer = await Promise.race([
      http.fetch({ url, method: 'GET', headers: {}, responseType: 'text', progressId }),
      timedOut,
    ]);
    if (answer === 'timeout') {
      http.abort(progressId).catch((err: unknown) => console.warn(`[detector] cancelling ${progressId} failed`, err));
      console.warn(`[detector] echo probe of ${url} timed out`);
      return false;
    }
    return answer.status !== 0;
  } catch (err) {
    console.warn(`[detector] echo probe of ${url} failed`, err);
    return false;
  } finally {
    clearTimeout(timer);
  }
}

/**
 * Watches the network for a signed-out window: probes the echo endpoint every
 * 5 seconds while the window is shown and passes on the system's online and
 * offline events. Every result is reported. A hidden window does not probe
 * (nobody sees its state, and a companion that waits beside the presentation
 * program all day should not wake for it); it probes at once when it is shown
 * again. Draws nothing.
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
    const probe = (): void => {
      void probeEcho(ECHO_ADDR()).then((ok) => {
        if (live) report.current(ok, 'normal');
      });
    };
    const stop = (): void => {
      if (timer) clearInterval(timer);
      timer = undefined;
    };
    const follow = (): void => {
      if (document.hidden) return stop();
      if (timer) return;
      timer = setInterval(probe, ECHO_INTERVAL_MS);
    };
    const shown = (): void => {
      const wasPolling = timer !== undefined;
      follow();
      if (!wasPolling && timer) probe();
    };
    const polls = POLLING_AGENTS.test(navigator.userAgent);
    if (polls) {
      follow();
      document.addEventListener('visibilitychange', shown);
    }
    return () => {
      live = false;
      window.removeEventListener('online', online);
      window.removeEventListener('offline', offline);
      if (polls) document.removeEventListener('visibilitychange', shown);
      stop();
    };
  }, []);

  return null;
}
