// The one table of everything a page can ask the host, and everything the
// host can tell a page. The command and event names come from INVOKE_COMMANDS,
// EMITTED_EVENTS and PAGE_EVENTS; the argument and payload shapes below must
// cover exactly those names. HOST_COMMANDS and HOST_EVENTS at the end list
// every bridge call and event: the compiler holds them to the tables here and
// the host's tests hold them to the host's own. Both the WebChannel client and
// the in-memory fake are typed against these tables.

/** A message box: its title, icon and the texts of its buttons (the page's language; the toolkit's own when absent). */
export interface MessageDialogOptions {
  title?: string;
  kind?: 'info' | 'warning' | 'error';
  okLabel?: string;
  cancelLabel?: string;
}

/** Store notification sent with "get-store". */
export interface StorePayload {
  key: string;
  value: string;
}

/** Every host command a page may invoke, by name. */
export const INVOKE_COMMANDS = [
  'get_store',
  'set_store',
  'delete_store',
  'set_password',
  'complete_sign_in',
  'sign_out',
  'get_window_id',
  'tauri_log',
  'new_input',
] as const;
export type HostCommand = (typeof INVOKE_COMMANDS)[number];

/** Every event the host itself emits to the pages, by name. */
export const EMITTED_EVENTS = [
  'get-store',
  'logout',
  'confirm_download',
  'wait_previous_download',
  'select_slide',
  'show_profile_window',
  'window.closeRequested',
] as const;
export type HostEmitted = (typeof EMITTED_EVENTS)[number];

/** Events the pages send each other over the bus; the host only passes them on. */
export const PAGE_EVENTS = ['changeLanguage', 'updateColor'] as const;
export type PageEvent = (typeof PAGE_EVENTS)[number];

/**
 * `T` when it has a member for each of `Names` and no other, else never (so
 * every use of the table stops compiling).
 */
type ForEach<Names extends string, T extends Record<Names, unknown>> =
  Exclude<keyof T, Names> extends never ? T : never;

/** Arguments and result of each host command. */
export type HostCommands = ForEach<
  HostCommand,
  {
    get_store: { args: { key: string; emailOrPhoneOption?: string }; result: string };
    set_store: { args: { key: string; value: string }; result: null };
    delete_store: { args: { key: string; emailOrPhoneOption?: string }; result: null };
    set_password: { args: { value: [string | null, string] }; result: null };
    /**
     * The end of every sign-in: stores the token and the account and starts the account's download counter;
     * a saved password of any account but `emailOrPhone` (the one signed in with, absent for WeChat) is forgotten.
     */
    complete_sign_in: { args: { token: string; accountId: string; emailOrPhone?: string }; result: null };
    /** Signs out for good: the token and the saved credential. */
    sign_out: { args: Record<string, never>; result: null };
    get_window_id: { args: Record<string, never>; result: number };
    tauri_log: { args: { scope: string; content: string }; result: null };
    new_input: { args: { invokeMessage: string }; result: null };
  }
>;

/** Events on the application-wide bus, with their payloads. */
export type BusEvents = ForEach<
  Exclude<HostEmitted, keyof WindowEvents> | PageEvent,
  {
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
>;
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
  /** Shows, un-minimises and focuses the window. */
  'window.reveal': { args: NoArgs; result: null };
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
  'dialog.message': { args: MessageDialogOptions & { message: string }; result: null };
  /** `kind` picks the icon; without it the box shows a question mark. */
  'dialog.confirm': { args: MessageDialogOptions & { message: string }; result: boolean };
  'clipboard.readText': { args: NoArgs; result: string };
  'clipboard.writeText': { args: { text: string }; result: null };
  'shell.open': { args: { url: string }; result: null };
}

/** Every name the bridge's `call` slot accepts. */
export type BridgeCalls = HostCommands & PlatformCalls;
export type BridgeCallName = keyof BridgeCalls;
export type CallArgs<K extends BridgeCallName> = BridgeCalls[K]['args'];
export type CallResult<K extends BridgeCallName> = BridgeCalls[K]['result'];

/** Every bridge call name; the host's test compares it with its own table. */
export const HOST_COMMANDS = [
  'get_store',
  'set_store',
  'delete_store',
  'set_password',
  'complete_sign_in',
  'sign_out',
  'get_window_id',
  'tauri_log',
  'new_input',
  'event.emit',
  'window.setSize',
  'window.center',
  'window.hide',
  'window.show',
  'window.reveal',
  'window.minimize',
  'window.unminimize',
  'window.isVisible',
  'window.setAlwaysOnTop',
  'window.startDragging',
  'window.interceptClose',
  'window.close',
  'windows.create',
  'windows.exists',
  'windows.close',
  'http.fetch',
  'http.progress',
  'http.abort',
  'fs.readFile',
  'fs.readTextFile',
  'fs.writeFile',
  'fs.writeTextFile',
  'fs.createDir',
  'fs.removeDir',
  'fs.exists',
  'fs.freeSpace',
  'dialog.open',
  'dialog.save',
  'dialog.message',
  'dialog.confirm',
  'clipboard.readText',
  'clipboard.writeText',
  'shell.open',
] as const satisfies readonly BridgeCallName[];

/** Every event name a page may meet; the host's test compares it with its own table. */
export const HOST_EVENTS = [
  'get-store',
  'logout',
  'confirm_download',
  'wait_previous_download',
  'select_slide',
  'show_profile_window',
  'changeLanguage',
  'updateColor',
  'window.closeRequested',
] as const satisfies readonly HostEventName[];

/** Names the lists above leave out (must stay `never`). */
export type UnlistedCommand = Exclude<BridgeCallName, (typeof HOST_COMMANDS)[number]>;
export type UnlistedEvent = Exclude<HostEventName, (typeof HOST_EVENTS)[number]>;
const everyCommandListed: [UnlistedCommand] extends [never] ? true : false = true;
const everyEventListed: [UnlistedEvent] extends [never] ? true : false = true;
void everyCommandListed;
void everyEventListed;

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
  /** Who updates this copy: the program itself ("program") or the system's package manager ("package"). */
  updates: 'program' | 'package';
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
