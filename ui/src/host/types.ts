// The one table of everything a page can ask the host, and everything the
// host can tell a page. Both the WebChannel client and the in-memory fake are
// typed against these tables.

/** Store notification sent with "get-store". */
export interface StorePayload {
  key: string;
  value: string;
}

/** Host commands (request/response). */
export interface HostCommands {
  get_store: { args: { key: string; emailOrPhoneOption?: string }; result: string };
  set_store: { args: { key: string; value: string }; result: null };
  delete_store: { args: { key: string; emailOrPhoneOption?: string }; result: null };
  set_password: { args: { value: [string | null, string] }; result: null };
  get_window_id: { args: Record<string, never>; result: number };
  tauri_log: { args: { scope: string; content: string }; result: null };
  new_input: { args: { invokeMessage: string }; result: null };
}
export type HostCommand = keyof HostCommands;

/** Events on the application-wide bus, with their payloads. */
export interface BusEvents {
  'get-store': StorePayload;
  logout: { message: string };
  confirm_download: string;
  wait_previous_download: string;
  select_slide: string;
  show_profile_window: string;
  /** JSON text of {"lng": code}. */
  changeLanguage: string;
  /** JSON text of {"color": theme, "colorParams": {}}. */
  updateColor: string;
}
export type BusEvent = keyof BusEvents;

/** Events the host sends to one window only. */
export interface WindowEvents {
  'window.closeRequested': null;
}
export type HostEvents = BusEvents & WindowEvents;
export type HostEventName = keyof HostEvents;

export interface HostEvent<K extends HostEventName = HostEventName> {
  event: K;
  payload: HostEvents[K];
}

export interface WindowCreateOptions {
  label: string;
  url: string;
  width: number;
  height: number;
  center?: boolean;
  alwaysOnTop?: boolean;
  resizable?: boolean;
  title?: string;
}

export interface FormField {
  name: string;
  value?: string;
  base64?: string;
  fileName?: string;
  mime?: string;
}

export type HttpBody =
  | { type: 'text'; text: string }
  | { type: 'json'; json: unknown }
  | { type: 'binary'; base64: string }
  | { type: 'form'; fields: FormField[] };

export type HttpResponseType = 'text' | 'json' | 'binary';

export interface HttpRequest {
  url: string;
  method: string;
  headers: Record<string, string>;
  body?: HttpBody;
  responseType: HttpResponseType;
  /** Names the transfer so the page can follow its upload (`http.progress`) and cancel it (`http.abort`). */
  progressId?: string;
}

/** How far the upload of a named transfer got, in bytes; `total` is -1 while unknown. */
export interface TransferProgress {
  sent: number;
  total: number;
}

/** `body` is text for 'text', parsed JSON for 'json', base64 for 'binary'. */
export interface HttpResponse<T = unknown> {
  status: number;
  headers: Record<string, string>;
  body: T;
}

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface OpenDialogOptions {
  title?: string;
  filters?: DialogFilter[];
  multiple?: boolean;
  directory?: boolean;
  defaultPath?: string;
}

export interface SaveDialogOptions {
  title?: string;
  filters?: DialogFilter[];
  defaultPath?: string;
}

type NoArgs = Record<string, never>;

/** Platform calls of the host bridge (request/response). */
export interface PlatformCalls {
  'event.emit': { args: { event: string; payload: unknown }; result: null };
  'window.setSize': { args: { width: number; height: number }; result: null };
  'window.center': { args: NoArgs; result: null };
  'window.hide': { args: NoArgs; result: null };
  'window.show': { args: NoArgs; result: null };
  'window.minimize': { args: NoArgs; result: null };
  'window.unminimize': { args: NoArgs; result: null };
  'window.isVisible': { args: NoArgs; result: boolean };
  'window.setAlwaysOnTop': { args: { value: boolean }; result: null };
  'window.startDragging': { args: NoArgs; result: null };
  'window.interceptClose': { args: { value: boolean }; result: null };
  'window.close': { args: NoArgs; result: null };
  'windows.create': { args: WindowCreateOptions; result: null };
  'windows.exists': { args: { label: string }; result: boolean };
  'windows.close': { args: { label: string }; result: null };
  'http.fetch': { args: HttpRequest; result: HttpResponse };
  /** Null when no transfer of that id is in flight. */
  'http.progress': { args: { progressId: string }; result: TransferProgress | null };
  /** Cancels a named transfer (its fetch fails with "request cancelled"); answers whether one was in flight. */
  'http.abort': { args: { progressId: string }; result: boolean };
  'fs.readFile': { args: { path: string }; result: string };
  'fs.readTextFile': { args: { path: string }; result: string };
  'fs.writeFile': { args: { path: string; base64: string }; result: null };
  'fs.writeTextFile': { args: { path: string; contents: string }; result: null };
  'fs.createDir': { args: { path: string; recursive: boolean }; result: null };
  'fs.removeDir': { args: { path: string; recursive: boolean }; result: null };
  'fs.exists': { args: { path: string }; result: boolean };
  /** Bytes the user may still write on the volume holding `path` (its nearest existing parent). */
  'fs.freeSpace': { args: { path: string }; result: number };
  'dialog.open': { args: OpenDialogOptions; result: string | string[] | null };
  'dialog.save': { args: SaveDialogOptions; result: string | null };
  'dialog.message': {
    args: { title?: string; message: string; kind?: 'info' | 'warning' | 'error' };
    result: null;
  };
  /** `kind` picks the icon; without it the box shows a question mark. */
  'dialog.confirm': { args: { title?: string; message: string; kind?: 'info' | 'warning' | 'error' }; result: boolean };
  'clipboard.readText': { args: NoArgs; result: string };
  'clipboard.writeText': { args: { text: string }; result: null };
  'shell.open': { args: { url: string }; result: null };
}

/** Every name the bridge's `call` slot accepts. */
export type BridgeCalls = HostCommands & PlatformCalls;
export type BridgeCallName = keyof BridgeCalls;
export type CallArgs<K extends BridgeCallName> = BridgeCalls[K]['args'];
export type CallResult<K extends BridgeCallName> = BridgeCalls[K]['result'];

/** Configuration the host hands to every page. */
export interface HostConfig {
  accountBase: string;
  materialBase: string;
  paletteBase: string;
  supportBase: string;
  versionManifest: string;
  echoUrl: string;
  structureBase: string;
  /** Address (scheme and host) of each structure archive, by the protein page's source name. */
  structureArchives: Record<string, string>;
  addinHost: string;
  addinPort: number;
  materialKeyPhrase: string;
  version: string;
}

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
