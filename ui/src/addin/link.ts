// One connection from a page to the add-in, without React: the hook in
// useAddinLink.ts owns one per component, and the window's entry script opens
// the first one before the front end has loaded (startLink.ts).

import { logError } from '../host';
import { PAGE_GREETING } from './wire';

/** Delay between a close and the next attempt to connect. */
export const RECONNECT_DELAY_MS = 5000;

export type SocketFactory = (url: string) => WebSocket;

// WebSocket ready states (the numbers are fixed by the standard).
const CONNECTING = 0;
const OPEN = 1;

/** Messages kept for a handler that is not attached yet; older ones beyond this are dropped. */
export const HELD_MESSAGES = 100;

/**
 * One connection from a page component to the add-in. Greets with "21" every
 * time the connection opens, connects again 5 seconds after every close for
 * as long as it lives, and holds messages sent while it is not open until the
 * next greeting has gone out. Text that arrives while no handler listens
 * waits for `listen`.
 */
export class AddinLink {
  private socket: WebSocket | null = null;
  private retry: ReturnType<typeof setTimeout> | null = null;
  private readonly pending: string[];
  private disposed = false;
  private readonly held: string[] = [];
  onMessage: ((message: string) => void) | undefined;
  onOpenChange: ((open: boolean) => void) | undefined;

  constructor(
    private readonly url: string,
    private readonly createSocket: SocketFactory = (u) => new WebSocket(u),
    queued: readonly string[] = [],
  ) {
    this.pending = [...queued];
  }

  /** Attaches the message handler and hands it what arrived before, in order. */
  listen(handler: (message: string) => void): void {
    this.onMessage = handler;
    for (const message of this.held.splice(0)) handler(message);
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
    this.held.length = 0;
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
      if (typeof event.data !== 'string') return;
      if (this.onMessage) {
        this.onMessage(event.data);
      } else {
        this.held.push(event.data);
        if (this.held.length > HELD_MESSAGES) this.held.shift();
      }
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
