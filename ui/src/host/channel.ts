// Client of the host object that the native host publishes on Qt WebChannel.
// Calls carry an id; the host answers each with `replied(id, ok, resultJson)`
// in whatever order the work finishes, so replies are matched by id.

import { parseHostConfig } from './config';
import type { BridgeCallName, CallArgs, CallResult, HostBackend, HostConfig } from './types';
import { HostError } from './types';

interface Signal<A extends unknown[]> {
  connect(callback: (...args: A) => void): void;
}

/** The host object as qwebchannel.js presents it to the page. */
export interface HostObject {
  label: string;
  config: string;
  call(id: number, name: string, argsJson: string): void;
  replied: Signal<[id: number, ok: boolean, resultJson: string]>;
  event: Signal<[name: string, payloadJson: string]>;
}

interface WebChannel {
  objects: { host?: HostObject };
}

export type QWebChannelConstructor = new (transport: unknown, ready: (channel: WebChannel) => void) => unknown;

declare global {
  interface Window {
    QWebChannel?: QWebChannelConstructor;
    qt?: { webChannelTransport?: unknown };
  }
}

interface Pending {
  name: string;
  resolve: (value: unknown) => void;
  reject: (reason: Error) => void;
}

function parseJson(text: string): unknown {
  return text === '' ? null : JSON.parse(text);
}

export class ChannelBackend implements HostBackend {
  readonly label: string;
  readonly config: HostConfig;
  private nextId = 1;
  private readonly pending = new Map<number, Pending>();
  private readonly listeners = new Set<(name: string, payload: unknown) => void>();

  constructor(private readonly host: HostObject) {
    this.label = host.label;
    this.config = parseHostConfig(host.config);
    host.replied.connect((id, ok, resultJson) => this.onReplied(id, ok, resultJson));
    host.event.connect((name, payloadJson) => this.onEvent(name, payloadJson));
  }

  call<K extends BridgeCallName>(name: K, args: CallArgs<K>): Promise<CallResult<K>> {
    const id = this.nextId++;
    return new Promise<CallResult<K>>((resolve, reject) => {
      this.pending.set(id, { name, resolve: resolve as (value: unknown) => void, reject });
      try {
        this.host.call(id, name, JSON.stringify(args ?? {}));
      } catch (err) {
        this.pending.delete(id);
        reject(err instanceof Error ? err : new Error(String(err)));
      }
    });
  }

  subscribe(listener: (name: string, payload: unknown) => void): () => void {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  }

  private onReplied(id: number, ok: boolean, resultJson: string): void {
    const pending = this.pending.get(id);
    if (!pending) {
      console.error(`[host] reply for unknown call id ${id}`);
      return;
    }
    this.pending.delete(id);
    let value: unknown;
    try {
      value = parseJson(resultJson);
    } catch {
      if (ok) {
        pending.reject(new HostError(`malformed reply to ${pending.name}: ${resultJson}`, pending.name));
        return;
      }
      value = resultJson;
    }
    if (ok) {
      pending.resolve(value);
    } else {
      const text = typeof value === 'string' ? value : JSON.stringify(value);
      pending.reject(new HostError(text, pending.name));
    }
  }

  private onEvent(name: string, payloadJson: string): void {
    let payload: unknown;
    try {
      payload = parseJson(payloadJson);
    } catch (err) {
      console.error(`[host] event ${name} carries malformed JSON; dropped`, err);
      return;
    }
    for (const listener of [...this.listeners]) {
      try {
        listener(name, payload);
      } catch (err) {
        console.error(`[host] listener of ${name} failed`, err);
      }
    }
  }
}

/** True when the page runs inside the host (qwebchannel.js injected). */
export function hostChannelAvailable(): boolean {
  return typeof window !== 'undefined' && !!window.QWebChannel && !!window.qt?.webChannelTransport;
}

/** Opens the page's one web channel and wraps the published host object. */
export function connectChannel(): Promise<ChannelBackend> {
  return new Promise((resolve, reject) => {
    const QWebChannel = window.QWebChannel;
    if (!QWebChannel || !window.qt?.webChannelTransport) {
      reject(new Error('Qt WebChannel is not available in this page'));
      return;
    }
    new QWebChannel(window.qt.webChannelTransport, (channel) => {
      const host = channel.objects.host;
      if (!host) {
        reject(new Error('the web channel publishes no "host" object'));
        return;
      }
      resolve(new ChannelBackend(host));
    });
  });
}
