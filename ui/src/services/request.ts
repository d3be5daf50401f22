// The request helper of the account and material services. Every request
// goes through the host's HTTP client.

import { BASE_ADDR, http, MATERIAL_ADDR, type HttpRequest } from '../host';
import { message } from '../notices';
import { defaultStore } from '../stores';

import { failureText, parseJsonBody, serviceHeaders } from './headers';

/** Reply envelope of the account and material services. */
export interface ServiceReply<T = unknown> {
  code: number;
  message?: string;
  detail?: string;
  data?: T;
}

export type Method = 'GET' | 'POST' | 'PUT' | 'PATCH' | 'DELETE';

type Fields = Record<string, unknown>;

/** `url` with the fields of `data` appended as a percent-encoded query. */
export function withQuery(url: string, data: Fields | undefined): string {
  if (!data) return url;
  const parts: string[] = [];
  for (const [key, value] of Object.entries(data)) {
    if (value === undefined) continue;
    parts.push(`${encodeURIComponent(key)}=${encodeURIComponent(String(value))}`);
  }
  if (parts.length === 0) return url;
  return url + (url.includes('?') ? '&' : '?') + parts.join('&');
}

/**
 * Calls the account service (or the material service with `isMtl`) and
 * yields its reply when `code` is 0. A refusal shows the service's message
 * (or detail) in an error notice, a failed request its failure text; both
 * then yield nothing.
 */
export async function FetchData<T = unknown>(
  url: string,
  data?: Fields,
  method: Method = 'GET',
  isMtl = false,
): Promise<ServiceReply<T> | undefined> {
  const base = isMtl ? MATERIAL_ADDR() : BASE_ADDR();
  const inQuery = method === 'GET' || method === 'DELETE';
  const request: HttpRequest = {
    url: base + (inQuery ? withQuery(url, data) : url),
    method,
    headers: serviceHeaders(defaultStore.token),
    responseType: 'text',
  };
  if (!inQuery && data !== undefined) request.body = { type: 'json', json: data };

  let reply: ServiceReply<T>;
  try {
    const response = await http.fetch<string>(request);
    if (response.status === 204) {
      reply = { code: 0 };
    } else {
      const body = parseJsonBody(response.body);
      if (typeof body !== 'object' || body === null) {
        throw new Error(`unreadable reply (status ${response.status}): ${response.body}`);
      }
      reply = body as ServiceReply<T>;
    }
  } catch (err) {
    console.error(`[request] ${method} ${request.url} failed`, err);
    message.error(failureText(err));
    return undefined;
  }
  if (reply.code !== 0) {
    message.error(reply.message ?? reply.detail ?? '');
    return undefined;
  }
  return reply;
}
