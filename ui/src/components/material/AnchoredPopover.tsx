import Popover from '@mui/material/Popover';
import { useEffect, useRef, useState, type DragEvent, type MouseEvent, type ReactNode } from 'react';

export const POPOVER_SIZE = 330;

export interface AnchoredPopoverProps {
  /** The card box the page last opened it over; the page clears it when the pointer leaves the card. */
  anchor: HTMLElement | null;
  /**
   * Escape or a press on the backdrop closed it: the page clears its anchor,
   * so that the same card opens it again.
   */
  onDismiss?: () => void;
  children: ReactNode;
  testId?: string;
}

const suppress = (event: DragEvent | MouseEvent): void => event.preventDefault();

/**
 * The details panel over a card, centred on the card's box. It opens when it
 * gets an anchor while closed; a close request from the pointer (leaving the
 * panel) closes it only once the page has cleared the anchor, which happens
 * as soon as the panel covers the card. Escape and a press on the backdrop
 * close it at once and put the focus back where it was when it opened (the
 * card, for a panel opened from the keyboard).
 */
export function AnchoredPopover({ anchor, onDismiss, children, testId }: AnchoredPopoverProps) {
  const [own, setOwn] = useState<HTMLElement | null>(null);
  const pageAnchor = useRef(anchor);
  pageAnchor.current = anchor;
  // The anchor the user dismissed the panel from: it does not reopen the
  // panel until the page clears or changes it.
  const dismissed = useRef<HTMLElement | null>(null);
  const opener = useRef<HTMLElement | null>(null);

  useEffect(() => {
    if (anchor !== dismissed.current) dismissed.current = null;
    if (anchor && !own && anchor !== dismissed.current) {
      opener.current = document.activeElement instanceof HTMLElement ? document.activeElement : null;
      setOwn(anchor);
    }
  }, [anchor, own]);

  const requestClose = (): void => {
    if (!pageAnchor.current) setOwn(null);
  };

  const dismiss = (): void => {
    dismissed.current = pageAnchor.current;
    setOwn(null);
    onDismiss?.();
    const back = opener.current;
    opener.current = null;
    // After the close has been drawn: while the panel is open its focus trap
    // would pull the focus straight back in.
    setTimeout(() => {
      if (back?.isConnected) back.focus();
    }, 0);
  };

  return (
    <Popover
      open={own !== null && own.isConnected}
      anchorEl={own}
      onClose={(_event, reason) =>
        reason === 'escapeKeyDown' || reason === 'backdropClick' ? dismiss() : requestClose()
      }
      anchorOrigin={{ vertical: 'center', horizontal: 'center' }}
      transformOrigin={{ vertical: 'center', horizontal: 'center' }}
      disableRestoreFocus
      slotProps={{
        paper: {
          onMouseLeave: requestClose,
          onDragStart: suppress,
          onContextMenu: suppress,
          'data-testid': testId,
          role: 'dialog',
          sx: {
            width: POPOVER_SIZE,
            height: POPOVER_SIZE,
            borderRadius: '10px',
            overflowY: 'auto',
            position: 'relative',
            userSelect: 'none',
          },
        } as object,
      }}
    >
      {children}
    </Popover>
  );
}
