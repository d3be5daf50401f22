// The pages' only way to reach the host. Everything here runs on a backend:
// the WebChannel client inside the host, an in-memory FakeHost elsewhere.
// Tests install their own with `setHostBackend(new FakeHost())`.

import { base64ToBytes, bytesToBase64 } from './base64';
import { connectChannel, hostChannelAvailable } from './channel';
import { FakeHost } from './fake';
import type {
  BridgeCallName,
  BusEvent,
  BusEvents,
  CallArgs,
  CallResult,
  HostBackend,
  HostCommand,
  HostCommands,
  HostConfig,
  HostEvent,
  HostEventName,
  HttpRequest,
  HttpResponse,
  MessageDialogOptions,
  OpenDialogOptions,
  SaveDialogOptions,
  TransferProgress,
  WindowCreateOptions,
  WindowName,
} from './types';
import { WINDOWS } from './types';

export * from './types';
export { FakeHost } from './fake';
export {
  NOTIFYING_KEYS,
  STORE_KEYS,
  downloadCountKey,
  passwordSetKey,
  type StoreKey,
  type StoreKeyName,
} from './storeKeys';
export { bytesToBase64, base64ToBytes } from './base64';

/** Lets calls whose arguments are all optional leave them out. */
type ArgsParam<A> = Record<never, never> extends A ? [args?: A] : [args: A];

export type Unlisten = () => void;

let backend: HostBackend | null = null;
let connecting: Promise<HostBackend> | null = null;
let detachDispatch: Unlisten | null = null;

type AnyListener = (event: HostEvent) => void;
const listeners = new Map<string, Set<AnyListener>>();

function dispatch(name: string, payload: unknown): void {
  const set = listeners.get(name);
  if (!set) return;
  for (const cb of [...set]) {
    try {
      cb({ event: name, payload } as HostEvent);
    } catch (err) {
      console.error(`[host] listener of ${name} failed`, err);
    }
  }
}

/**
 * Makes `next` the backend of every call and listener (null forgets the
 * current one). Listeners registered earlier stay registered.
 */
export function setHostBackend(next: HostBackend | null): void {
  detachDispatch?.();
  detachDispatch = null;
  connecting = null;
  backend = next;
  if (next) detachDispatch = next.subscribe(dispatch);
}

function installFake(): HostBackend {
  console.warn('[host] no host bridge in this page; using the in-memory stand-in');
  setHostBackend(new FakeHost());
  return backend as HostBackend;
}

/**
 * Connects to the host once. Inside the host this opens the web channel;
 * elsewhere it installs the in-memory stand-in.
 */
export function connectHost(): Promise<HostBackend> {
  if (backend) return Promise.resolve(backend);
  if (!connecting) {
    if (!hostChannelAvailable()) return Promise.resolve(installFake());
    const attempt = connectChannel().then((b) => {
      if (connecting === attempt) setHostBackend(b);
      return backend ?? b;
    });
    attempt.catch(() => {
      if (connecting === attempt) connecting = null;
    });
    connecting = attempt;
  }
  return connecting;
}

function readyBackend(): HostBackend {
  if (backend) return backend;
  if (!hostChannelAvailable()) return installFake();
  throw new Error('the host bridge is still connecting; await connectHost() first');
}

async function call<K extends BridgeCallName>(name: K, ...rest: ArgsParam<CallArgs<K>>): Promise<CallResult<K>> {
  const b = await connectHost();
  return b.call(name, (rest[0] ?? {}) as CallArgs<K>);
}

/** Invokes a host command. Rejects with a HostError carrying the host's text. */
export function invoke<K extends HostCommand>(
  command: K,
  ...args: ArgsParam<HostCommands[K]['args']>
): Promise<HostCommands[K]['result']> {
  return call(command, ...(args as ArgsParam<CallArgs<K>>));
}

/** Calls `cb` for every `event` reaching this window until the returned function is called. */
export function listen<K extends HostEventName>(event: K, cb: (event: HostEvent<K>) => void): Unlisten {
  let set = listeners.get(event);
  if (!set) {
    set = new Set();
    listeners.set(event, set);
  }
  const entry = cb as AnyListener;
  set.add(entry);
  return () => {
    const current = listeners.get(event);
    current?.delete(entry);
    if (current?.size === 0) listeners.delete(event);
  };
}

/** Broadcasts an event on the application-wide bus (every window, this one included). */
export function emit<K extends BusEvent>(event: K, payload: BusEvents[K]): Promise<void> {
  return call('event.emit', { event, payload }).then(() => undefined);
}

/** The backend calls go to now (null until connected): what a window's memory of host answers belongs to. */
export function activeHostBackend(): HostBackend | null {
  return backend;
}

/** The configuration the host hands to pages. */
export function hostConfig(): HostConfig {
  return readyBackend().config;
}

/** This window's label ("main", "secondary", ...). */
export function windowLabel(): string {
  return readyBackend().label;
}

/** The window a label names: the main window's label is "main", every other label is the secondary window's. */
export function windowOfLabel(label: string): WindowName {
  return label === WINDOWS.main.label ? 'main' : 'secondary';
}

/** The window a `get_window_id` answer names, by the same rule. */
export function windowOfId(id: number): WindowName {
  return id === WINDOWS.main.id ? 'main' : 'secondary';
}

/** Writes one line "[scope] content" to the host log; a failure goes to the console. */
export function hostLog(scope: string, content: string): void {
  invoke('tauri_log', { scope, content }).catch((err: unknown) => {
    console.error(`[host] could not log [${scope}] ${content}`, err);
  });
}

/** Logs a failure both to the console and to the host log. */
export function logError(scope: string, what: string, err: unknown): void {
  console.error(`[${scope}] ${what}`, err);
  hostLog(scope, `${what}: ${err instanceof Error ? err.message : String(err)}`);
}

const done = (): void => undefined;

// ---- this window --------------------------------------------------------------

/**
 * Handlers of a window event the host holds back while any are registered
 * (a close, a show): the first one turns the holding on, the last one gone
 * turns it off. The same function registered twice counts twice.
 */
function heldEvent(
  event: 'window.closeRequested' | 'window.showRequested',
  command: 'window.interceptClose' | 'window.interceptShow',
): (handler: () => void) => Unlisten {
  const handlers = new Set<() => void>();
  let stop: Unlisten | null = null;
  const intercept = (value: boolean): void => {
    call(command, { value }).catch((err: unknown) => logError('host', `${command} ${value} failed`, err));
  };
  return (handler) => {
    const entry = (): void => handler();
    handlers.add(entry);
    if (handlers.size === 1) {
      stop = listen(event, () => {
        for (const h of [...handlers]) {
          try {
            h();
          } catch (err) {
            logError('host', `${event} handler failed`, err);
          }
        }
      });
      intercept(true);
    }
    let removed = false;
    return () => {
      if (removed) return;
      removed = true;
      handlers.delete(entry);
      if (handlers.size === 0) {
        stop?.();
        stop = null;
        intercept(false);
      }
    };
  };
}

export interface CurrentWindow {
  /** Sizes the window; one too large for its screen is shrunk, the page zoomed out by as much. */
  setSize(width: number, height: number): Promise<void>;
  /** Centres the window, or puts it back where the user last moved it, if it fits there. */
  center(): Promise<void>;
  hide(): Promise<void>;
  show(): Promise<void>;
  minimize(): Promise<void>;
  unminimize(): Promise<void>;
  isVisible(): Promise<boolean>;
  setAlwaysOnTop(value: boolean): Promise<void>;
  startDragging(): Promise<void>;
  /**
   * While at least one handler is registered, a close request does not close
   * the window; the handlers run instead.
   */
  onCloseRequested(handler: () => void): Unlisten;
  /** Requests a close; registered close handlers apply. */
  close(): Promise<void>;
  /**
   * While a handler is registered, a show of the hidden window from outside
   * (the add-in's show command) is held: the handler runs, lays the window
   * out for the page, and lets the show go ahead with `readyToShow`. The
   * host shows the window anyway after a short wait.
   */
  onShowRequested(handler: () => void): Unlisten;
  /** A held show goes ahead (nothing when none is held). */
  readyToShow(): Promise<void>;
}

const thisWindow: CurrentWindow = {
  setSize: (width, height) => call('window.setSize', { width, height }).then(done),
  center: () => call('window.center').then(done),
  hide: () => call('window.hide').then(done),
  show: () => call('window.show').then(done),
  minimize: () => call('window.minimize').then(done),
  unminimize: () => call('window.unminimize').then(done),
  isVisible: () => call('window.isVisible'),
  setAlwaysOnTop: (value) => call('window.setAlwaysOnTop', { value }).then(done),
  startDragging: () => call('window.startDragging').then(done),
  onCloseRequested: heldEvent('window.closeRequested', 'window.interceptClose'),
  close: () => call('window.close').then(done),
  onShowRequested: heldEvent('window.showRequested', 'window.interceptShow'),
  readyToShow: () => call('window.readyToShow').then(done),
};

export function currentWindow(): CurrentWindow {
  return thisWindow;
}

// ---- other windows, network, files, dialogs, clipboard, shell ------------------

export const windows = {
  create: (options: WindowCreateOptions): Promise<void> => call('windows.create', options).then(done),
  exists: (label: string): Promise<boolean> => call('windows.exists', { label }),
  close: (label: string): Promise<void> => call('windows.close', { label }).then(done),
};

export const http = {
  /** Sends the request through the host's HTTP client; non-2xx statuses resolve too. */
  fetch: <T = unknown>(request: HttpRequest): Promise<HttpResponse<T>> =>
    call('http.fetch', request) as Promise<HttpResponse<T>>,
  /** Upload progress of the transfer named `progressId`; null when it is not in flight. */
  progress: (progressId: string): Promise<TransferProgress | null> => call('http.progress', { progressId }),
  /** Cancels the transfer named `progressId`; resolves whether one was in flight. */
  abort: (progressId: string): Promise<boolean> => call('http.abort', { progressId }),
};

export const fs = {
  readFile: (path: string): Promise<Uint8Array> => call('fs.readFile', { path }).then(base64ToBytes),
  readTextFile: (path: string): Promise<string> => call('fs.readTextFile', { path }),
  writeFile: (path: string, data: Uint8Array): Promise<void> =>
    call('fs.writeFile', { path, base64: bytesToBase64(data) }).then(done),
  writeTextFile: (path: string, contents: string): Promise<void> =>
    call('fs.writeTextFile', { path, contents }).then(done),
  createDir: (path: string, options: { recursive?: boolean } = {}): Promise<void> =>
    call('fs.createDir', { path, recursive: options.recursive ?? false }).then(done),
  removeDir: (path: string, options: { recursive?: boolean } = {}): Promise<void> =>
    call('fs.removeDir', { path, recursive: options.recursive ?? false }).then(done),
  exists: (path: string): Promise<boolean> => call('fs.exists', { path }),
  /** Bytes free for the user on the volume holding `path`, which need not exist yet. */
  freeSpace: (path: string): Promise<number> => call('fs.freeSpace', { path }),
};

export const dialog = {
  open: (options: OpenDialogOptions = {}): Promise<string | string[] | null> => call('dialog.open', options),
  save: (options: SaveDialogOptions = {}): Promise<string | null> => call('dialog.save', options),
  message: (message: string, options: Omit<MessageDialogOptions, 'message'> = {}): Promise<void> =>
    call('dialog.message', { message, ...options }).then(done),
  confirm: (message: string, options: Omit<MessageDialogOptions, 'message'> = {}): Promise<boolean> =>
    call('dialog.confirm', { message, ...options }),
};

export const clipboard = {
  readText: (): Promise<string> => call('clipboard.readText'),
  writeText: (text: string): Promise<void> => call('clipboard.writeText', { text }).then(done),
};

export const shell = {
  open: (url: string): Promise<void> => call('shell.open', { url }).then(done),
};

// ---- addresses from the host's configuration ---------------------------------

/** Host of the add-in's WebSocket server, as the host configures it. */
export function MY_ADDR(): string {
  return hostConfig().addinHost;
}

/** Port of the add-in's WebSocket server, as the host configures it. */
export function SERVER_PORT(): number {
  return hostConfig().addinPort;
}

/** The address every page connection to the add-in opens. */
export function addinLinkUrl(): string {
  return `ws://${MY_ADDR()}:${SERVER_PORT()}`;
}

/** Base address of the account service. */
export function BASE_ADDR(): string {
  return hostConfig().accountBase;
}

/** Base address of the material service. */
export function MATERIAL_ADDR(): string {
  return hostConfig().materialBase;
}

/** Public echo endpoint probed by the offline watcher. */
export function ECHO_ADDR(): string {
  return hostConfig().echoUrl;
}
