// The shapes that commands and events carry, named by contract/contract.json
// (its type texts refer to these) and used by the generated contract module.

/** Store notification sent with "get-store". */
export interface StorePayload {
  key: string;
  value: string;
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

/** A message box: its title, icon and the texts of its buttons (the page's language; the toolkit's own when absent). */
export interface MessageDialogOptions {
  title?: string;
  message: string;
  kind?: 'info' | 'warning' | 'error';
  okLabel?: string;
  cancelLabel?: string;
}
