// Helpers of the material pages' end-to-end flows: a signed-in store without
// going through the account page, the stand-in services' request log, and
// opening a main-window page the way the add-in does.

import type { Harness } from './harness.js';
import { waitFor } from './wait.js';

/** One request as the stand-in services recorded it. */
export interface ServiceRequest {
  seq: number;
  service: string;
  method: string;
  path: string;
  query: Record<string, string>;
  headers: Record<string, string>;
  body: string;
}

/** Signs the demo account in at the stand-in (with its development code) and stores the token as a page sign-in would. */
export async function signInThroughStore(h: Harness): Promise<string> {
  const res = await fetch(`${h.servicesUrl}/account/accounts/native_login`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ email_or_phone: 'demo@example.com', code: '123456', version: '1.3.2' }),
  });
  const reply = (await res.json()) as { code: number; data?: { token: string; accountId: string } };
  if (reply.code !== 0 || !reply.data) throw new Error(`stand-in sign-in failed: ${JSON.stringify(reply)}`);
  await h.writeStore('token', reply.data.token);
  await h.writeStore('accountId', reply.data.accountId);
  return reply.data.token;
}

/** Requests the stand-ins received from `service` after `since` (a seq). */
export async function serviceRequests(h: Harness, service: string, since = 0): Promise<ServiceRequest[]> {
  const res = await fetch(`${h.servicesAdminUrl}/requests?service=${service}&since=${since}`);
  return (await res.json()) as ServiceRequest[];
}

/** The seq of the newest recorded request: pass it as `since` to see only later ones. */
export async function serviceMark(h: Harness): Promise<number> {
  const res = await fetch(`${h.servicesAdminUrl}/requests`);
  const all = (await res.json()) as ServiceRequest[];
  return all.length ? all[all.length - 1]!.seq : 0;
}

/** Waits for a request of `service` matching `predicate`; returns it. */
export async function waitForServiceRequest(
  h: Harness,
  service: string,
  predicate: (r: ServiceRequest) => boolean,
  opts: { since?: number; what?: string; timeoutMs?: number } = {},
): Promise<ServiceRequest> {
  let hit: ServiceRequest | undefined;
  await waitFor(
    opts.what ?? `a matching ${service} request`,
    async () => {
      hit = (await serviceRequests(h, service, opts.since ?? 0)).find(predicate);
      return hit !== undefined;
    },
    {
      timeoutMs: opts.timeoutMs ?? 10_000,
      describe: async () =>
        JSON.stringify(
          (await serviceRequests(h, service, opts.since ?? 0)).map(
            (r) => `${r.method} ${r.path}?${new URLSearchParams(r.query)}`,
          ),
        ),
    },
  );
  return hit as ServiceRequest;
}

/**
 * Moves the main window to `route` as the add-in does ("1" + route) and shows
 * it ("00"). Right after start the pages may not have connected yet, so the
 * route message is repeated until the page is there.
 */
export async function openMainPage(h: Harness, route: string, pageName: string): Promise<void> {
  await waitFor(
    'the pages to connect to the add-in',
    async () => (await h.connections()).some((c) => c.kind === 'page'),
    { timeoutMs: 20_000 },
  );
  await h.sendToHost('00');
  await h.waitForVisibility('main', 'visible');
  const selector = `[data-page="${pageName}"]`;
  await waitFor(
    `the ${pageName} page`,
    async () => {
      if (await h.page('main').$(selector)) return true;
      await h.sendToPages(`1${route}`);
      return (
        (await h
          .page('main')
          .waitForSelector(selector, { timeout: 3000 })
          .catch(() => null)) !== null
      );
    },
    { timeoutMs: 20_000 },
  );
}

/** The virtual slide of the add-in simulator. */
export async function simulatorSlide(h: Harness): Promise<{
  images: {
    seq: number;
    location: string;
    width: number | null;
    height: number | null;
    mediaId: number | null;
    error?: string;
  }[];
}> {
  const res = await fetch(`${h.adminUrl}/slide`);
  return (await res.json()) as never;
}
