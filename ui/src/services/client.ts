// One small client per remote service, all over the host's HTTP client. The
// account and material services answer with the envelope {code, message,
// detail, data}; the others with plain JSON (or text) and an HTTP status.
// Clients throw ServiceError; pages decide which notice a failure shows.

import { http, type FormField, type HttpBody, type HttpRequest } from '../host';
import { defaultStore } from '../stores';
import { failureText, parseJsonBody, serviceHeaders } from './headers';
import { withQuery, type Method, type ServiceReply } from './request';

export type Query = Record<string, string | number | boolean | undefined>;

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
  /** Send "Authorization: Token <token>" (envelope services send it always). */
  auth?: boolean;
  /** Send "Accept-Language" (default true). */
  language?: boolean;
  headers?: Record<string, string>;
}

export interface ServiceClient {
  /** The service's base address, as the host configures it. */
  base: () => string;
  /** Calls `path` below the base and yields the reply body (JSON parsed, else text). */
  call: <T = unknown>(method: Method, path: string, options?: CallOptions) => Promise<T>;
  get: <T = unknown>(path: string, query?: Query, options?: CallOptions) => Promise<T>;
  post: <T = unknown>(path: string, json?: unknown, options?: CallOptions) => Promise<T>;
}

interface ClientRules {
  /** Replies carry the envelope; code != 0 is a refusal. */
  envelope: boolean;
}

function bodyOf(options: CallOptions): HttpBody | undefined {
  if (options.form) return { type: 'form', fields: options.form };
  if (options.json !== undefined) return { type: 'json', json: options.json };
  return undefined;
}

export function createClient(base: () => string, rules: ClientRules): ServiceClient {
  const call = async <T>(method: Method, path: string, options: CallOptions = {}): Promise<T> => {
    const headers = serviceHeaders(defaultStore.token);
    if (!rules.envelope && !options.auth) delete headers.Authorization;
    if (options.form) delete headers['Content-Type'];
    if (options.language === false) delete headers['Accept-Language'];
    const request: HttpRequest = {
      url: base() + withQuery(path, options.query),
      method,
      headers: { ...headers, ...options.headers },
      responseType: 'text',
    };
    const body = bodyOf(options);
    if (body) request.body = body;

    let status: number;
    let parsed: unknown;
    try {
      const response = await http.fetch<string>(request);
      status = response.status;
      try {
        parsed = parseJsonBody(response.body);
      } catch {
        parsed = response.body;
      }
    } catch (err) {
      throw new ServiceError(failureText(err));
    }

    if (rules.envelope) {
      if (status === 204) return { code: 0 } as T;
      if (typeof parsed !== 'object' || parsed === null) {
        throw new ServiceError(`unreadable reply (status ${status})`, status);
      }
      const reply = parsed as ServiceReply;
      if (reply.code !== 0) {
        const text = reply.message ?? reply.detail;
        throw new ServiceError(text ?? `refused with code ${String(reply.code)}`, status, reply.code, text);
      }
      return reply as T;
    }
    if (status < 200 || status > 299) {
      throw new ServiceError(`status ${status}`, status);
    }
    return parsed as T;
  };
  return {
    base,
    call,
    get: (path, query, options) => call('GET', path, { ...options, query }),
    post: (path, json, options) => call('POST', path, { ...options, json }),
  };
}
