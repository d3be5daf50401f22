import { useEffect, useRef } from 'react';
import { listen, logError } from '../../host';
import { useAddinLink } from '../../addin/useAddinLink';
import { COMM_VSTO_COMMAND, toAddin } from '../../addin/wire';
import { accountService, parseJsonBody } from '../../services';
import type { ReportCallback } from './policy';

export const TOKEN_CHECK_INTERVAL_MS = 60000;
export const TOKEN_CHECK_TIMEOUT_MS = 5000;

/** Reads `data.result` of the token check as true, false or unreadable (null). */
export function readTokenResult(body: unknown): boolean | null {
  if (typeof body !== 'object' || body === null) return null;
  const data = (body as { data?: unknown }).data;
  if (typeof data !== 'object' || data === null) return null;
  const result = (data as { result?: unknown }).result;
  if (typeof result === 'boolean') return result;
  if (typeof result === 'string') {
    const text = result.trim().toLowerCase();
    if (text === 'true') return true;
    if (text === 'false') return false;
  }
  return null;
}

type CheckOutcome = 'valid' | 'invalid' | 'failed';

async function checkToken(token: string): Promise<CheckOutcome> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const timeout = new Promise<never>((_, reject) => {
    timer = setTimeout(() => reject(new Error('token check timed out')), TOKEN_CHECK_TIMEOUT_MS);
  });
  try {
    const reply = await Promise.race([
      accountService.send('GET', '/accounts/quick_verify_token/', {
        query: { token },
        auth: false,
        language: false,
        contentType: false,
      }),
      timeout,
    ]);
    const result = readTokenResult(parseJsonBody(reply.body));
    if (result === null) {
      console.warn(`[detector] token check gave no readable result (status ${reply.status})`);
      return 'failed';
    }
    return result ? 'valid' : 'invalid';
  } catch (err) {
    logError('detector', 'token check failed', err);
    return 'failed';
  } finally {
    clearTimeout(timer);
  }
}

/**
 * Watches the sign-in of a signed-in main window: checks the token once a
 * minute (first 60 s after mount) and reports every result. A rejected
 * token is also told to the add-in as "040" when the watcher's own
 * connection is open at that moment. The host's "logout" reports
 * "Forcedly logout.". Draws nothing.
 */
export function MyDetector({ token, onReport }: { token: string; onReport: ReportCallback }) {
  const report = useRef(onReport);
  report.current = onReport;
  const watched = useRef(token);
  watched.current = token;
  const link = useAddinLink();
  const linkRef = useRef(link);
  linkRef.current = link;

  useEffect(() => {
    let live = true;
    const probe = async (): Promise<void> => {
      const current = watched.current;
      if (current === '') return;
      const outcome = await checkToken(current);
      if (!live) return;
      if (outcome === 'valid') {
        report.current(true, 'normal');
      } else if (outcome === 'invalid') {
        report.current(false, 'Invalid token.');
        linkRef.current.send(toAddin(COMM_VSTO_COMMAND.UPDATE_LOGIN_STATUS, COMM_VSTO_COMMAND.UPDATE_LOGIN_FALSE), {
          queue: false,
        });
      } else {
        report.current(false, 'normal');
      }
    };
    const timer = setInterval(() => void probe(), TOKEN_CHECK_INTERVAL_MS);
    const stopLogout = listen('logout', () => report.current(false, 'Forcedly logout.'));
    return () => {
      live = false;
      clearInterval(timer);
      stopLogout();
    };
  }, []);

  return null;
}
