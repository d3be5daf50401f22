import { useEffect } from 'react';
import { useLatest } from './useLatest';

/** What takes Escape before the window does: an open dialog, menu, list, popover or tooltip. */
const TAKES_ESCAPE =
  '.MuiModal-root:not(.MuiModal-hidden), [role="dialog"], [role="alertdialog"], [role="menu"], [role="listbox"], [role="tooltip"]';

/**
 * Escape does what the window's close button does (`hide`), once nothing in
 * the page takes it first: MUI's dialogs, menus and popovers close on it and
 * stop it; a list or tooltip that is open keeps it for itself.
 */
export function useEscapeHides(hide: () => void): void {
  const latest = useLatest(hide);
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape' || event.defaultPrevented || event.isComposing) return;
      if (document.querySelector(TAKES_ESCAPE)) return;
      latest.current();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [latest]);
}
