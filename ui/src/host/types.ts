// Everything a page can ask the host and everything the host can tell a page.
// The names, argument, result and payload shapes come from the generated
// contract module (declared in contract/contract.json); this file names the
// views of those tables that the bridge client and the fake are typed with.

import type { BusEvents, HostCommands, HostConfig, PlatformCalls, WindowEvents } from '../generated/contract';

export type {
  BusEvents,
  HostCommands,
  HostConfig,
  PageName,
  PlatformCalls,
  WindowEvents,
  WindowName,
} from '../generated/contract';
export { BRIDGE_CALLS, EVENT_NAMES, EVENT_TEXTS, PAGE_PATHS, WINDOWS } from '../generated/contract';
export * from './shapes';

/** Every host command a page may invoke, by name. */
export type HostCommand = keyof HostCommands;
export type BusEvent = keyof BusEvents;

export type HostEvents = BusEvents & WindowEvents;
export type HostEventName = keyof HostEvents;

export interface HostEvent<K extends HostEventName = HostEventName> {
  event: K;
  payload: HostEvents[K];
}

/** Every name the bridge's `call` slot accepts. */
export type BridgeCalls = HostCommands & PlatformCalls;
export type BridgeCallName = keyof BridgeCalls;
export type CallArgs<K extends BridgeCallName> = BridgeCalls[K]['args'];
export type CallResult<K extends BridgeCallName> = BridgeCalls[K]['result'];

/**
 * What the public functions of this module run on: the real WebChannel
 * client inside the host, or the in-memory fake elsewhere.
 */
export interface HostBackend {
  /** This window's label, e.g. "main". */
  readonly label: string;
  readonly config: HostConfig;
  call<K extends BridgeCallName>(name: K, args: CallArgs<K>): Promise<CallResult<K>>;
  /** Receives every event that reaches this window; returns the unsubscribe. */
  subscribe(listener: (name: string, payload: unknown) => void): () => void;
}

/** A call the host refused; `message` is the host's error text. */
export class HostError extends Error {
  constructor(
    message: string,
    readonly call: string,
  ) {
    super(message);
    this.name = 'HostError';
  }
}
