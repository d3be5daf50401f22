import Popover from '@mui/material/Popover';
import { useEffect, useRef, useState, type DragEvent, type MouseEvent, type ReactNode } from 'react';

export const POPOVER_SIZE = 330;

export interface AnchoredPopoverProps {
  /** The card box the page last opened it over; the page clears it when the pointer leaves the card. */
  anchor: HTMLElement | null;
  children: ReactNode;
  testId?: string;
}

const suppress = (event: DragEvent | MouseEvent): void => event.preventDefault();

/**
 * The details panel over a card, centred on the card's box. It opens when it
 * gets an anchor while closed; a close request (the pointer leaving it, a
 * click outside) closes it only once the page has cleared the anchor, which
 * happens as soon as the panel covers the card.
 */
export function AnchoredPopover({ anchor, children, testId }: AnchoredPopoverProps) {
  const [own, setOwn] = useState<HTMLElement | null>(null);
  const pageAnchor = useRef(anchor);
  pageAnchor.current = anchor;

  useEffect(() => {
    if (anchor && !own) setOwn(anchor);
  }, [anchor, own]);

  const requestClose = (): void => {
    if (!pageAnchor.current) setOwn(null);
  };

  return (
    <Popover
      open={own !== null && own.isConnected}
      anchorEl={own}
      onClose={requestClose}
      anchorOrigin={{ vertical: 'center', horizontal: 'center' }}
      transformOrigin={{ vertical: 'center', horizontal: 'center' }}
      disableRestoreFocus
      slotProps={{
        paper: {
          onMouseLeave: requestClose,
          onDragStart: suppress,
          onContextMenu: suppress,
          'data-testid': testId,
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
