import Alert, { type AlertColor } from '@mui/material/Alert';
import ClickAwayListener from '@mui/material/ClickAwayListener';
import { ThemeProvider } from '@mui/material/styles';
import { useEffect, useState } from 'react';
import { createRoot } from 'react-dom/client';
import { theme } from '../styles/theme';

/** Notice kinds. */
export const MessageType = { ERROR: 0, SUCCESS: 1, INFO: 2 } as const;
export type MessageType = (typeof MessageType)[keyof typeof MessageType];

export const MESSAGE_WRAPPER_ID = 'myMessageWrapper';
export const MESSAGE_DURATION_MS = 3000;

const SEVERITY: Record<MessageType, AlertColor> = { 0: 'error', 1: 'success', 2: 'info' };

interface NoticeProps {
  type: MessageType;
  text: string;
  durationMs: number;
  onClose: () => void;
}

function Notice({ type, text, durationMs, onClose }: NoticeProps) {
  useEffect(() => {
    const timer = setTimeout(onClose, durationMs);
    return () => clearTimeout(timer);
  }, [onClose, durationMs]);
  return (
    <ClickAwayListener onClickAway={onClose}>
      <Alert
        variant="filled"
        elevation={6}
        severity={SEVERITY[type]}
        role="alert"
        data-notice={SEVERITY[type]}
        sx={{ pointerEvents: 'auto', maxWidth: '90vw', overflowWrap: 'anywhere', whiteSpace: 'pre-line' }}
      >
        {text}
      </Alert>
    </ClickAwayListener>
  );
}

/** Distance of the notice stack from the bottom of the window, in pixels. */
export const NOTICE_BOTTOM = 15;

/**
 * The stack every notice goes into: a column at the bottom centre of the
 * window, newest at the bottom, so that several notices on screen at once
 * stay readable instead of covering each other.
 */
function noticeStack(bottom: number): HTMLElement {
  let wrapper = document.getElementById(MESSAGE_WRAPPER_ID);
  if (!wrapper) {
    wrapper = document.createElement('div');
    wrapper.id = MESSAGE_WRAPPER_ID;
    wrapper.setAttribute('aria-live', 'polite');
    Object.assign(wrapper.style, {
      position: 'fixed',
      left: '50%',
      transform: 'translateX(-50%)',
      zIndex: '1500',
      display: 'flex',
      flexDirection: 'column',
      alignItems: 'center',
      gap: '8px',
      pointerEvents: 'none',
    });
    document.body.appendChild(wrapper);
  }
  wrapper.style.bottom = `${bottom}px`;
  return wrapper;
}

// Notices raised while the window is hidden, shown in order when it is next shown.
const waiting: Array<() => void> = [];

function windowHidden(): boolean {
  return typeof document !== 'undefined' && document.visibilityState === 'hidden';
}

function showWaiting(): void {
  if (windowHidden()) return;
  document.removeEventListener('visibilitychange', showWaiting);
  for (const show of waiting.splice(0)) show();
}

/**
 * Runs `show` now, or, while the window is hidden, when it is next shown: a
 * notice raised behind a hidden window (a sign-in that failed while the QR
 * window had the screen) would otherwise run out before anyone saw it.
 */
function whenShown(show: () => void): void {
  if (!windowHidden()) return show();
  waiting.push(show);
  if (waiting.length === 1) document.addEventListener('visibilitychange', showWaiting);
}

/**
 * Whether the window is shown, following it as it is hidden and shown. A
 * page's own notice (a snackbar) opens only while this is true, so that one
 * raised behind a hidden window waits for it like the notices above.
 */
export function useWindowShown(): boolean {
  const [shown, setShown] = useState(() => !windowHidden());
  useEffect(() => {
    const follow = (): void => setShown(!windowHidden());
    follow();
    document.addEventListener('visibilitychange', follow);
    return () => document.removeEventListener('visibilitychange', follow);
  }, []);
  return shown;
}

/**
 * Shows one self-closing notice at the bottom centre of the window. It goes
 * after `durationMs` (3 seconds unless given) or at the next click outside
 * it, whichever comes first. `bottom` moves the whole stack (pages whose
 * layout needs more room). A line break in `text` starts a new line. Raised
 * while the window is hidden, the notice waits and shows (for its full time)
 * when the window is next shown.
 */
export function showMessage(
  type: MessageType,
  text: string,
  bottom = NOTICE_BOTTOM,
  durationMs = MESSAGE_DURATION_MS,
): void {
  whenShown(() => showNow(type, text, bottom, durationMs));
}

function showNow(type: MessageType, text: string, bottom: number, durationMs: number): void {
  const wrapper = noticeStack(bottom);
  const holder = document.createElement('div');
  wrapper.appendChild(holder);
  const root = createRoot(holder);
  let closed = false;
  const close = (): void => {
    if (closed) return;
    closed = true;
    // Unmount outside the event or timer that asked for it.
    setTimeout(() => {
      root.unmount();
      holder.remove();
    }, 0);
  };
  root.render(
    <ThemeProvider theme={theme}>
      <Notice type={type} text={text} durationMs={durationMs} onClose={close} />
    </ThemeProvider>,
  );
}

export const message = {
  error: (text: string, durationMs?: number): void => showMessage(MessageType.ERROR, text, undefined, durationMs),
  success: (text: string, durationMs?: number): void => showMessage(MessageType.SUCCESS, text, undefined, durationMs),
  info: (text: string, durationMs?: number): void => showMessage(MessageType.INFO, text, undefined, durationMs),
};
