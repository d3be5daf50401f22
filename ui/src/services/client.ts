// The one way the pages reach a remote service: a client per service, all
// over the host's HTTP client. Each call says which headers it carries (each
// client has its defaults); the sign-in token comes from the provider the
// window installs (`provideToken`), never from a store read here.
//
// `send` hands back the reply as it came (any status); `call` judges it by
// the service's rules: the account and material services answer with the
// envelope {code, message, detail, data}, the others with plain JSON (or
// text) and an HTTP status. `call` throws ServiceError; pages decide which
// notice a failure shows.
import { http, type FormField, type HttpBody, type HttpRequest, type HttpResponse } from '../host';
import { currentLanguage } from '../i18n';
import { envelopeOrNoContent, failureText, isRefusal, parseJsonBody, serviceText, type ServiceReply } from './replies';

export type { ServiceReply } from './replies';

export type Query = Record<string, string | number | boolean | undefined>;
export type Method = 'GET' | 'POST' | 'PUT' | 'PATCH' | 'DELETE';

/** `url` with the fields of `query` appended, percent-encoded, after "?" (or "&" when it has a query). */
export function withQuery(url: string, query: Record<string, unknown> | undefined): string {
  if (!query) return url;
  const parts: string[] = [];
  for (const [key, value] of Object.entries(query)) {
    if (value === undefined) continue;
    parts.push(`${encodeURIComponent(key)}=${encodeURIComponent(String(value))}`);
  }
  if (parts.length === 0) return url;
  return url + (url.includes('?') ? '&' : '?') + parts.join('&');
}

/** Yields the sign-in token of this window ("" while nobody is signed in). */
export type TokenProvider = () => string;

let tokenProvider: TokenProvider = () => '';

/** Installs where every client reads the sign-in token from. */
export function provideToken(provider: TokenProvider): void {
  tokenProvider = provider;
}

/** Why a service call failed: no reply, a status outside 2xx, or a refusal in the envelope. */
export class ServiceError extends Error {
  constructor(
    message: string,
    /** HTTP status, when a reply came. */
    readonly status?: number,
    /** The envelope's `code`, when the service refused. */
    readonly code?: number,
    /** The service's own text for the user (`message`, else `detail`), when it gave one. */
    readonly userMessage?: string,
  ) {
    super(message);
    this.name = 'ServiceError';
  }
}

export interface CallOptions {
  query?: Query;
  /** A JSON body. */
  json?: unknown;
  /** A multipart form body. */
  form?: FormField[];
  /** Send "Authorization: Token <token>". */
  auth?: boolean;
  /** The token to send instead of the provider's (e.g. one read from the local store). */
  token?: string;
  /** Send "Accept-Language" with the current UI language. */
  language?: boolean;
  /** Send "Content-Type: application/json" (never with a form body unless `headers` say so). */
  contentType?: boolean;
  /** Extra headers, applied last. */
  headers?: Record<string, string>;
  /** 'binary' yields the body as base64 text. */
  responseType?: 'text' | 'binary';
  /** Names the transfer so the page can follow and cancel it (services/transfer). */
  progressId?: string;
}

export interface ServiceClient {
  /** The service's base address, as the host configures it. */
  base: () => string;
  /** Sends a request to `path` below the base; yields the reply of any status. Throws when no reply came. */
  send: (method: Method, path: string, options?: CallOptions) => Promise<HttpResponse<string>>;
  /** Calls `path` below the base and yields the reply body (JSON parsed, else text), judged by the service's rules. */
  call: <T = unknown>(method: Method, path: string, options?: CallOptions) => Promise<T>;
  get: <T = unknown>(path: string, query?: Query, options?: CallOptions) => Promise<T>;
  post: <T = unknown>(path: string, json?: unknown, options?: CallOptions) => Promise<T>;
}

export interface ClientRules {
  /** Replies carry the envelope; code != 0 is a refusal. */
  envelope: boolean;
  /** Header defaults of the client's calls. */
  auth: boolean;
  language: boolean;
  contentType: boolean;
}

function bodyOf(options: CallOptions): HttpBody | undefined {
  if (options.form) return { type: 'form', fields: options.form };
  if (options.json !== undefined) return { type: 'json', json: options.json };
  return undefined;
}

function headersOf(rules: ClientRules, options: CallOptions): Record<string, string> {
  const headers: Record<string, string> = {};
  if ((options.contentType ?? rules.contentType) && !options.form) headers['Content-Type'] = 'application/json';
  if (options.language ?? rules.language) headers['Accept-Language'] = currentLanguage();
  if (options.auth ?? rules.auth) headers.Authorization = `Token ${options.token ?? tokenProvider()}`;
  return { ...headers, ...options.headers };
}

export function createClient(base: () => string, rules: ClientRules): ServiceClient {
  const send = (method: Method, path: string, options: CallOptions = {}): Promise<HttpResponse<string>> => {
    const request: HttpRequest = {
      url: withQuery(base() + path, options.query),
      method,
      headers: headersOf(rules, options),
      responseType: options.responseType ?? 'text',
    };
    const body = bodyOf(options);
    if (body) request.body = body;
    if (options.progressId) request.progressId = options.progressId;
    return http.fetch<string>(request);
  };

  const call = async <T>(method: Method, path: string, options: CallOptions = {}): Promise<T> => {
    let response: HttpResponse<string>;
    try {
      response = await send(method, path, options);
    } catch (err) {
      throw new ServiceError(failureText(err));
    }
    const { status } = response;
    if (rules.envelope) {
      let reply: ServiceReply | undefined;
      try {
        reply = envelopeOrNoContent(response);
      } catch (err) {
        throw new ServiceError(failureText(err), status);
      }
      if (!reply) throw new ServiceError(`empty reply (status ${status})`, status);
      if (isRefusal(reply)) {
        const text = serviceText(reply);
        throw new ServiceError(
          text || `refused with code ${String(reply.code)}`,
          status,
          reply.code,
          text === '' ? undefined : text,
        );
      }
      return reply as T;
    }
    if (status < 200 || status > 299) {
      throw new ServiceError(`status ${status}`, status);
    }
    try {
      return parseJsonBody(response.body) as T;
    } catch {
      return response.body as T;
    }
  };

  return {
    base,
    send,
    call,
    get: (path, query, options) => call('GET', path, { ...options, query }),
    post: (path, json, options) => call('POST', path, { ...options, json }),
  };
}
