import { useEffect, useRef, useState } from 'react';
import { addinLinkUrl, logError } from '../host';
import { PAGE_GREETING } from './wire';

/** Delay between a close and the next attempt to connect. */
export const RECONNECT_DELAY_MS = 5000;

type SocketFactory = (url: string) => WebSocket;

// WebSocket ready states (the numbers are fixed by the standard).
const CONNECTING = 0;
const OPEN = 1;

export interface AddinLinkOptions {
  /** Called with every text message from the add-in. */
  onMessage?: (message: string) => void;
  /** Replaces the WebSocket constructor (tests). */
  createSocket?: SocketFactory;
}

/**
 * One connection from a page component to the add-in. Greets with "21" every
 * time the connection opens, connects again 5 seconds after every close for
 * as long as it lives, and holds messages sent while it is not open until the
 * next greeting has gone out.
 */
export class AddinLink {
  private socket: WebSocket | null = null;
  private retry: ReturnType<typeof setTimeout> | null = null;
  private readonly pending: string[];
  private disposed = false;
  onMessage: ((message: string) => void) | undefined;
  onOpenChange: ((open: boolean) => void) | undefined;

  constructor(
    private readonly url: string,
    private readonly createSocket: SocketFactory = (u) => new WebSocket(u),
    queued: readonly string[] = [],
  ) {
    this.pending = [...queued];
  }

  get isOpen(): boolean {
    return this.socket !== null && this.socket.readyState === OPEN;
  }

  start(): void {
    if (this.disposed || this.socket || this.retry) return;
    this.connect();
  }

  /**
   * Sends `message` now when open; otherwise keeps it for the next open,
   * unless `queue` is false. Returns whether the message went out now.
   */
  send(message: string, { queue = true }: { queue?: boolean } = {}): boolean {
    if (this.isOpen && this.socket) {
      this.socket.send(message);
      return true;
    }
    if (queue && !this.disposed) this.pending.push(message);
    return false;
  }

  /** Closes the connection for good: no reconnect, queued messages dropped. */
  dispose(): void {
    this.disposed = true;
    this.pending.length = 0;
    if (this.retry) clearTimeout(this.retry);
    this.retry = null;
    const socket = this.socket;
    this.socket = null;
    if (socket) {
      socket.onopen = null;
      socket.onmessage = null;
      socket.onerror = null;
      socket.onclose = null;
      if (socket.readyState === CONNECTING || socket.readyState === OPEN) socket.close();
    }
  }

  private connect(): void {
    this.retry = null;
    let socket: WebSocket;
    try {
      socket = this.createSocket(this.url);
    } catch (err) {
      logError('addin-link', `cannot open ${this.url}`, err);
      this.scheduleReconnect();
      return;
    }
    this.socket = socket;
    socket.onopen = () => {
      socket.send(PAGE_GREETING);
      // Flush in order; a message that cannot go out stays first in line.
      while (this.pending.length > 0 && socket.readyState === OPEN) {
        socket.send(this.pending[0] as string);
        this.pending.shift();
      }
      this.onOpenChange?.(true);
    };
    socket.onmessage = (event: MessageEvent) => {
      if (typeof event.data === 'string') this.onMessage?.(event.data);
    };
    socket.onerror = () => {
      // The close event follows and schedules the retry; the add-in is
      // simply not running most of the time this happens.
      console.warn(`[addin-link] connection error on ${this.url}`);
    };
    socket.onclose = () => {
      if (this.socket !== socket) return;
      this.socket = null;
      this.onOpenChange?.(false);
      this.scheduleReconnect();
    };
  }

  private scheduleReconnect(): void {
    if (this.disposed) return;
    this.retry = setTimeout(() => this.connect(), RECONNECT_DELAY_MS);
  }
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
  const linkRef = useRef<AddinLink | null>(null);
  const early = useRef<string[]>([]);
  const [open, setOpen] = useState(false);

  useEffect(() => {
    const link = new AddinLink(addinLinkUrl(), createSocket, early.current);
    early.current = [];
    link.onMessage = (message) => onMessage.current?.(message);
    link.onOpenChange = setOpen;
    linkRef.current = link;
    link.start();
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
