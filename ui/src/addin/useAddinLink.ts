import { useEffect, useRef, useState } from 'react';
import { addinLinkUrl } from '../host';
import { AddinLink, type SocketFactory } from './link';

export { AddinLink, RECONNECT_DELAY_MS } from './link';

export interface AddinLinkOptions {
  /** Called with every text message from the add-in. */
  onMessage?: (message: string) => void;
  /** Replaces the WebSocket constructor (tests). */
  createSocket?: SocketFactory;
  /**
   * Takes over a connection opened earlier, when it returns one (the window's
   * start link); otherwise the hook opens its own.
   */
  adopt?: () => AddinLink | null;
}

export interface AddinLinkHandle {
  /** Sends now, or queues for the next open (see `AddinLink.send`). */
  send: (message: string, options?: { queue?: boolean }) => boolean;
  /** Whether the connection is open at this moment. */
  isOpen: () => boolean;
  /** Open state for rendering. */
  open: boolean;
}

/**
 * The add-in connection of one component: opened at mount, closed at
 * unmount. `onMessage` may change between renders; the latest one is called.
 * Messages sent before the connection object exists (from a child's mount
 * effect) are queued like any other.
 */
export function useAddinLink(options: AddinLinkOptions = {}): AddinLinkHandle {
  const onMessage = useRef(options.onMessage);
  onMessage.current = options.onMessage;
  const createSocket = options.createSocket;
  const adopt = useRef(options.adopt);
  const linkRef = useRef<AddinLink | null>(null);
  const early = useRef<string[]>([]);
  const [open, setOpen] = useState(false);

  useEffect(() => {
    const adopted = adopt.current?.() ?? null;
    const link = adopted ?? new AddinLink(addinLinkUrl(), createSocket, early.current);
    if (adopted) for (const message of early.current) adopted.send(message);
    early.current = [];
    link.onOpenChange = setOpen;
    linkRef.current = link;
    link.listen((message) => onMessage.current?.(message));
    link.start();
    if (adopted) setOpen(adopted.isOpen);
    return () => {
      link.dispose();
      if (linkRef.current === link) linkRef.current = null;
      setOpen(false);
    };
  }, [createSocket]);

  const handle = useRef<Omit<AddinLinkHandle, 'open'>>({
    send: (message, sendOptions) => {
      const link = linkRef.current;
      if (link) return link.send(message, sendOptions);
      if (sendOptions?.queue !== false) early.current.push(message);
      return false;
    },
    isOpen: () => linkRef.current?.isOpen ?? false,
  });
  return { ...handle.current, open };
}
