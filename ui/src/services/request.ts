// FetchData: the request helper of the account and material services that
// shows the failure itself. It calls through the service clients like every
// other request; what it adds is the notice and "nothing" as the result of a
// failure.
import { message } from '../notices';
import { type Method, type Query } from './client';
import {
  envelopeOrNoContent,
  failureText,
  isRefusal,
  serviceText,
  UnreadableReply,
  type ServiceReply,
} from './replies';
import { accountService, materialService } from './services';

type Fields = Record<string, unknown>;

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
  const client = isMtl ? materialService : accountService;
  const inQuery = method === 'GET' || method === 'DELETE';
  let reply: ServiceReply<T> | undefined;
  try {
    const response = await client.send(method, url, inQuery ? { query: data as Query } : { json: data });
    reply = envelopeOrNoContent<T>(response);
    if (!reply) throw new UnreadableReply(`empty reply (status ${response.status})`);
  } catch (err) {
    console.error(`[request] ${method} ${url} failed`, err);
    message.error(failureText(err));
    return undefined;
  }
  if (isRefusal(reply)) {
    message.error(serviceText(reply));
    return undefined;
  }
  return reply;
}
