// Requests of the material browser. The listing and the category tree are
// asked for directly (JSON content type and the UI language, no token); the
// favourites go through the request helper with the token.

import { hostLog, logError, MATERIAL_ADDR } from '../../host';
import { addressService, FetchData } from '../../services';
import { cancelTransfer } from '../../services/transfer';
import { readFavourites, readMaterials, type Favourite, type MaterialPage } from '../../utils/material';
import { decipherText } from './encryption';

export const SCOPE = 'Online-Material';

/** A first page that has not answered after this long is asked for again. */
export const FIRST_PAGE_RACE_MS = 3000;

/** The subject every listing is filtered by. */
export const SUBJECT = 'LIFE';

/** The listing's query: key=value pairs in order, empty values left out. */
export function listingQuery(params: ReadonlyArray<readonly [string, string]>): string {
  return params
    .filter(([, value]) => value !== '')
    .map(([key, value]) => `${key}=${encodeURIComponent(value)}`)
    .join('&');
}

/** The filter of a listing: always the subject, then the category when one is chosen. */
export function filterQuery(category: string): string {
  return listingQuery([
    ['subjects', SUBJECT],
    ['categories', category],
  ]);
}

export function firstPageUrl(query: string): string {
  return `${MATERIAL_ADDR()}/released_mtls/?${query}`;
}

export function searchUrl(text: string): string {
  return `${MATERIAL_ADDR()}/released_mtls/?q=${encodeURIComponent(text)}`;
}

/** GETs a material-service address directly and yields its JSON body; non-2xx and non-JSON throw. */
async function getJson(url: string, progressId?: string): Promise<unknown> {
  const reply = await addressService.send('GET', url, {
    contentType: true,
    language: true,
    ...(progressId ? { progressId } : {}),
  });
  if (reply.status < 200 || reply.status > 299) throw new Error(`GET ${url} answered ${reply.status}`);
  return JSON.parse(reply.body) as unknown;
}

/**
 * Only addresses of the material service itself are followed as the next
 * page: a reply must not send the page's requests elsewhere.
 */
export function trustedNext(next: unknown): string | null {
  if (typeof next !== 'string' || next === '') return null;
  try {
    const base = new URL(MATERIAL_ADDR());
    const url = new URL(next);
    if (url.origin === base.origin && url.pathname.startsWith(base.pathname)) return url.href;
  } catch {
    // not an absolute address
  }
  logError(SCOPE, 'ignoring a next-page address outside the material service', new Error(String(next)));
  return null;
}

/** Reads a deciphered listing page; records that cannot be shown are left out. */
export function readListing(plain: string): MaterialPage {
  const value = JSON.parse(plain) as unknown;
  if (typeof value !== 'object' || value === null) throw new Error('listing page is not an object');
  const page = value as { results?: unknown; next?: unknown };
  if (!Array.isArray(page.results)) throw new Error('listing page has no results');
  return { results: readMaterials(page.results), next: trustedNext(page.next) };
}

/** One listing page at `url`: the reply's `data` deciphered and read. */
export async function fetchListing(url: string, progressId?: string): Promise<MaterialPage> {
  const body = await getJson(url, progressId);
  const data = (body as { data?: unknown } | null)?.data;
  if (typeof data !== 'string') throw new Error('listing reply has no enciphered data');
  return readListing(decipherText(data));
}

/** How many times a first page is asked for before the listing shows its error. */
export const FIRST_PAGE_TRIES = 5;

/** One request of a race: its reply and the way to stop it. */
export interface Attempt<T> {
  reply: Promise<T>;
  abort: () => void;
}

let transfers = 0;

/** A listing request the page can cancel: it is named so that the host can abort it. */
export function listingAttempt(url: string): Attempt<MaterialPage> {
  transfers += 1;
  const progressId = `listing-${Date.now().toString(36)}-${transfers}`;
  return {
    reply: fetchListing(url, progressId),
    abort: () => cancelTransfer(progressId),
  };
}

/** The first page did not come within the tries allowed. */
export class ListingTimeout extends Error {
  constructor(tries: number, timeoutMs: number) {
    super(`no listing after ${tries} tries of ${timeoutMs} ms`);
    this.name = 'ListingTimeout';
  }
}

/**
 * Runs a request against a timer; when the timer wins the request is
 * aborted (so lost requests do not pile up on a slow service) and issued
 * again, up to `tries` times in all, after which it fails with
 * ListingTimeout. Stops, answering null, once `wanted` turns false.
 */
export async function raceWithReissue<T>(
  start: () => Attempt<T>,
  wanted: () => boolean,
  timeoutMs = FIRST_PAGE_RACE_MS,
  tries = FIRST_PAGE_TRIES,
): Promise<T | null> {
  for (let n = 1; ; n++) {
    if (!wanted()) return null;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const late = new Promise<'late'>((resolve) => {
      timer = setTimeout(() => resolve('late'), timeoutMs);
    });
    const attempt = start();
    // A lost race's failure must not surface as an unhandled rejection.
    attempt.reply.catch(() => undefined);
    try {
      const winner = await Promise.race([attempt.reply, late]);
      if (winner !== 'late') return winner as T;
    } finally {
      clearTimeout(timer);
    }
    attempt.abort();
    if (n >= tries) throw new ListingTimeout(n, timeoutMs);
    hostLog(SCOPE, `no listing after ${timeoutMs} ms: asking again`);
  }
}

/** The favourites (or those matching `q`); undefined when the request failed (the helper showed why). */
export async function fetchFavourites(q?: string): Promise<Favourite[] | undefined> {
  const reply =
    q === undefined
      ? await FetchData('/fav_mtls', undefined, 'GET', true)
      : await FetchData('/fav_mtls/', { q }, 'GET', true);
  if (!reply) return undefined;
  return readFavourites(reply.data);
}

/** One category: its code, its label and its sub-categories (none for a leaf). */
export interface CategoryNode {
  code: string;
  label: string;
  children: CategoryNode[];
}

/** "code,label[,...]": the label ends at a further comma. */
function categoryOf(key: string): Pick<CategoryNode, 'code' | 'label'> {
  const [code = '', label] = key.split(',');
  return { code, label: label ?? code };
}

/** Reads the category tree: keys "code,label", values sub-trees or arrays of leaves. */
export function parseCategoryTree(raw: unknown): CategoryNode[] {
  if (typeof raw !== 'object' || raw === null || Array.isArray(raw)) return [];
  const nodes: CategoryNode[] = [];
  for (const [key, value] of Object.entries(raw as Record<string, unknown>)) {
    const { code, label } = categoryOf(key);
    if (!code) continue;
    const children: CategoryNode[] = Array.isArray(value)
      ? value
          .filter((v): v is string => typeof v === 'string')
          .map((v) => ({ ...categoryOf(v), children: [] }))
          .filter((c) => c.code !== '')
      : parseCategoryTree(value);
    nodes.push({ code, label, children });
  }
  return nodes;
}

/** The category tree under "life". */
export async function fetchCategories(): Promise<CategoryNode[]> {
  return parseCategoryTree(await getJson(`${MATERIAL_ADDR()}/get_categories?parent=life`));
}

// The tree asked for ahead of the page's first visit, until the visit takes it.
let aheadOfVisit: Promise<CategoryNode[]> | null = null;

/**
 * Asks for the category tree while the window is idle, before the page is
 * opened; a failure is forgotten (the page asks again itself).
 */
export function prefetchCategories(): Promise<CategoryNode[]> {
  aheadOfVisit ??= fetchCategories().catch((err: unknown) => {
    aheadOfVisit = null;
    throw err;
  });
  return aheadOfVisit;
}

/** The page's request for the tree: the one asked for ahead of the visit if any (once), else a new one. */
export function takeCategories(): Promise<CategoryNode[]> {
  const ahead = aheadOfVisit;
  aheadOfVisit = null;
  return ahead ?? fetchCategories();
}
