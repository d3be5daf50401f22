// In-memory stand-in for the host: used when a page runs in a plain browser
// and by unit tests, which install it with `setHostBackend(new FakeHost())`
// and then inspect what the page asked for.

import { COMMAND_ARGS } from '../generated/contract';
import { base64ToBytes, bytesToBase64 } from './base64';
import { DEV_CONFIG } from './config';
import { downloadCountKey, NOTIFYING_KEYS, STORE_DEFAULTS, STORE_KEYS } from './storeKeys';
import type { BridgeCallName, CallArgs, CallResult, HostBackend, HostConfig, WindowCreateOptions } from './types';
import { EVENT_TEXTS, HostError } from './types';

const EXPECTED: Record<string, [string, string]> = {
  text: ['a string', 'a string or null'],
  number: ['a number', 'a number or null'],
  boolean: ['a boolean', 'a boolean or null'],
  array: ['an array', 'an array or null'],
};

function hasKind(value: unknown, kind: string): boolean {
  if (kind === 'text') return typeof value === 'string';
  if (kind === 'array') return Array.isArray(value);
  return kind === 'any' || typeof value === kind;
}

/** The host's first complaint about an application command's arguments, read in its order; null when fine. */
function argumentProblem(name: string, args: unknown): string | null {
  const fields = (COMMAND_ARGS as Record<string, readonly (readonly [string, string, boolean])[]>)[name];
  if (!fields) return null;
  const given = (typeof args === 'object' && args !== null ? args : {}) as Record<string, unknown>;
  for (const [field, kind, required] of fields) {
    const value = given[field];
    if (value === undefined || value === null) {
      if (required) return `invalid args: missing required key \`${field}\``;
      continue;
    }
    const expected = EXPECTED[kind];
    if (expected && !hasKind(value, kind)) return `invalid args: \`${field}\` must be ${expected[required ? 0 : 1]}`;
  }
  return null;
}

type Handler<K extends BridgeCallName> = (args: CallArgs<K>) => CallResult<K> | Promise<CallResult<K>>;
type Handlers = { [K in BridgeCallName]?: Handler<K> };

export interface RecordedCall {
  name: string;
  args: unknown;
}

export interface FakeWindowState {
  width: number;
  height: number;
  centered: number;
  visible: boolean;
  minimized: boolean;
  alwaysOnTop: boolean;
  interceptClose: boolean;
  interceptShow: boolean;
  /** A show from outside waits for the page (see requestShow). */
  showHeld: boolean;
  closed: boolean;
  dragging: number;
}

export class FakeHost implements HostBackend {
  readonly label: string;
  readonly config: HostConfig;
  readonly store = new Map<string, string>();
  readonly passwords = new Map<string, string>();
  readonly files = new Map<string, Uint8Array>();
  readonly dirs = new Set<string>();
  readonly windows = new Map<string, WindowCreateOptions>();
  readonly calls: RecordedCall[] = [];
  /** Events sent with `event.emit`, in order. */
  readonly emitted: { event: string; payload: unknown }[] = [];
  readonly logs: string[] = [];
  readonly opened: string[] = [];
  clipboard = '';
  /** What `fs.freeSpace` answers for any path. */
  freeSpace = 64 * 1024 ** 3;
  readonly window: FakeWindowState = {
    width: 0,
    height: 0,
    centered: 0,
    visible: false,
    minimized: false,
    alwaysOnTop: false,
    interceptClose: false,
    interceptShow: false,
    showHeld: false,
    closed: false,
    dragging: 0,
  };
  private readonly listeners = new Set<(name: string, payload: unknown) => void>();
  private readonly handlers: Handlers;

  constructor(options: { label?: string; config?: Partial<HostConfig> } = {}) {
    this.label = options.label ?? 'main';
    this.config = { ...DEV_CONFIG, ...options.config };
    this.handlers = this.defaultHandlers();
  }

  /** Replaces the answer to one call, e.g. `fake.handle('http.fetch', ...)`. */
  handle<K extends BridgeCallName>(name: K, handler: Handler<K>): void {
    (this.handlers as Record<string, unknown>)[name] = handler;
  }

  /** Calls made so far with the given name, oldest first. */
  callsTo(name: BridgeCallName): unknown[] {
    return this.calls.filter((c) => c.name === name).map((c) => c.args);
  }

  async call<K extends BridgeCallName>(name: K, args: CallArgs<K>): Promise<CallResult<K>> {
    this.calls.push({ name, args });
    const handler = this.handlers[name] as Handler<K> | undefined;
    if (!handler) throw new HostError(`command ${name} not found`, name);
    const problem = argumentProblem(name, args);
    if (problem !== null) throw new HostError(problem, name);
    // Answer on a later tick, as the real bridge does.
    await Promise.resolve();
    return handler(args);
  }

  subscribe(listener: (name: string, payload: unknown) => void): () => void {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  }

  /** Delivers an event to this window, as the host would. */
  fire(name: string, payload: unknown): void {
    for (const listener of [...this.listeners]) listener(name, payload);
  }

  /** The add-in shows the window: held for the page while it intercepts shows. */
  requestShow(): void {
    if (!this.window.visible && this.window.interceptShow) {
      this.window.showHeld = true;
      this.fire('window.showRequested', null);
    } else {
      this.window.visible = true;
    }
  }

  /** The user asks to close the window (system close command). */
  requestClose(): void {
    if (this.window.interceptClose) {
      this.fire('window.closeRequested', null);
    } else {
      this.window.closed = true;
      this.window.visible = false;
    }
  }

  /** As the host signs out for good: the token and the saved credential go. */
  private signOut(): null {
    const account = this.store.get(STORE_KEYS.emailOrPhone);
    if (account !== undefined) this.passwords.delete(account);
    this.store.delete(STORE_KEYS.emailOrPhone);
    this.store.delete(STORE_KEYS.token);
    this.fire('logout', { message: EVENT_TEXTS.LoggedOut });
    return null;
  }

  private defaultHandlers(): Handlers {
    const w = this.window;
    const file = (path: string): Uint8Array => {
      const data = this.files.get(path);
      if (!data) throw new HostError(`no such file: ${path}`, 'fs');
      return data;
    };
    return {
      get_store: ({ key, emailOrPhoneOption }) => {
        if (key === STORE_KEYS.password && emailOrPhoneOption !== undefined) {
          const saved = this.passwords.get(emailOrPhoneOption);
          if (saved === undefined) throw new HostError('no saved password', 'get_store');
          return saved;
        }
        const value = this.store.get(key);
        if (value === undefined && key === STORE_KEYS.token) this.fire('logout', { message: EVENT_TEXTS.LoggedOut });
        return value ?? STORE_DEFAULTS[key] ?? '';
      },
      set_store: ({ key, value }) => {
        this.store.set(key, value);
        if (NOTIFYING_KEYS.has(key)) this.fire('get-store', { key, value });
        return null;
      },
      delete_store: ({ key, emailOrPhoneOption }) => {
        if (key === STORE_KEYS.password) {
          if (emailOrPhoneOption !== undefined) this.passwords.delete(emailOrPhoneOption);
          return null;
        }
        if (key === STORE_KEYS.token) return this.signOut();
        this.store.delete(key);
        return null;
      },
      complete_sign_in: ({ token, accountId, emailOrPhone }) => {
        if (token === '' || accountId === '')
          throw new HostError('invalid args: `token` and `accountId` must not be empty', 'complete_sign_in');
        const saved = this.store.get(STORE_KEYS.emailOrPhone);
        if (saved !== undefined && saved !== emailOrPhone) {
          this.passwords.delete(saved);
          this.store.delete(STORE_KEYS.emailOrPhone);
        }
        this.store.set(STORE_KEYS.token, token);
        this.store.set(STORE_KEYS.accountId, accountId);
        const counter = downloadCountKey(accountId);
        if (!this.store.has(counter)) this.store.set(counter, '0');
        this.fire('get-store', { key: STORE_KEYS.token, value: token });
        this.fire('get-store', { key: STORE_KEYS.accountId, value: accountId });
        return null;
      },
      sign_out: () => this.signOut(),
      set_password: ({ value }) => {
        const [account, password] = value;
        if (value.length !== 2 || !(typeof account === 'string' || account === null) || typeof password !== 'string') {
          throw new HostError('invalid args: `value` must be [account or null, password]', 'set_password');
        }
        if (account === null) return null;
        this.passwords.set(account, password);
        this.store.set(STORE_KEYS.emailOrPhone, account);
        return null;
      },
      get_window_id: () => (this.label === 'main' ? 0 : 1),
      tauri_log: ({ scope, content }) => {
        this.logs.push(`[${scope}] ${content}`);
        return null;
      },
      new_input: () => null,
      'event.emit': ({ event, payload }) => {
        this.emitted.push({ event, payload });
        this.fire(event, payload);
        return null;
      },
      'window.setSize': ({ width, height }) => {
        w.width = width;
        w.height = height;
        return null;
      },
      'window.center': () => {
        w.centered++;
        return null;
      },
      'window.hide': () => {
        w.visible = false;
        w.showHeld = false;
        return null;
      },
      'window.show': () => {
        w.visible = true;
        return null;
      },
      'window.reveal': () => {
        w.visible = true;
        w.minimized = false;
        return null;
      },
      'window.minimize': () => {
        w.minimized = true;
        return null;
      },
      'window.unminimize': () => {
        w.minimized = false;
        return null;
      },
      'window.isVisible': () => w.visible,
      'window.setAlwaysOnTop': ({ value }) => {
        w.alwaysOnTop = value;
        return null;
      },
      'window.startDragging': () => {
        w.dragging++;
        return null;
      },
      'window.interceptClose': ({ value }) => {
        w.interceptClose = value;
        return null;
      },
      'window.interceptShow': ({ value }) => {
        w.interceptShow = value;
        return null;
      },
      'window.readyToShow': () => {
        if (w.showHeld) {
          w.showHeld = false;
          w.visible = true;
        }
        return null;
      },
      'window.close': () => {
        this.requestClose();
        return null;
      },
      'windows.create': (options) => {
        if (this.windows.has(options.label)) {
          throw new HostError(`a window labelled ${options.label} already exists`, 'windows.create');
        }
        this.windows.set(options.label, options);
        return null;
      },
      'windows.exists': ({ label }) => this.windows.has(label),
      'windows.close': ({ label }) => {
        this.windows.delete(label);
        return null;
      },
      'http.progress': () => null,
      'http.abort': () => false,
      'http.fetch': ({ url }) => {
        throw new HostError(`no network in the fake host (${url})`, 'http.fetch');
      },
      'fs.readFile': ({ path }) => bytesToBase64(file(path)),
      'fs.readTextFile': ({ path }) => new TextDecoder().decode(file(path)),
      'fs.writeFile': ({ path, base64 }) => {
        this.files.set(path, base64ToBytes(base64));
        return null;
      },
      'fs.writeTextFile': ({ path, contents }) => {
        this.files.set(path, new TextEncoder().encode(contents));
        return null;
      },
      'fs.createDir': ({ path }) => {
        this.dirs.add(path);
        return null;
      },
      'fs.removeDir': ({ path }) => {
        this.dirs.delete(path);
        return null;
      },
      'fs.exists': ({ path }) => this.files.has(path) || this.dirs.has(path),
      'fs.freeSpace': () => this.freeSpace,
      'dialog.open': () => null,
      'dialog.save': () => null,
      'dialog.message': () => null,
      'dialog.confirm': () => false,
      'clipboard.readText': () => this.clipboard,
      'clipboard.writeText': ({ text }) => {
        this.clipboard = text;
        return null;
      },
      'shell.open': ({ url }) => {
        this.opened.push(url);
        return null;
      },
    };
  }
}
