// Requests of the material browser. The listing and the category tree are
// asked for directly (JSON content type and the UI language, no token); the
// favourites go through the request helper with the token.

import { hostLog, logError, MATERIAL_ADDR } from '../../host';
import { addressService, FetchData } from '../../services';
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
async function getJson(url: string): Promise<unknown> {
  const reply = await addressService.send('GET', url, { contentType: true, language: true });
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
export async function fetchListing(url: string): Promise<MaterialPage> {
  const body = await getJson(url);
  const data = (body as { data?: unknown } | null)?.data;
  if (typeof data !== 'string') throw new Error('listing reply has no enciphered data');
  return readListing(decipherText(data));
}

/**
 * Runs `request` against a timer; when the timer wins the same request is
 * issued again (without limit) and the late reply of the lost race is
 * dropped. Stops, answering null, once `wanted` turns false.
 */
export async function raceWithReissue<T>(
  request: () => Promise<T>,
  wanted: () => boolean,
  timeoutMs = FIRST_PAGE_RACE_MS,
): Promise<T | null> {
  for (;;) {
    if (!wanted()) return null;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const late = new Promise<'late'>((resolve) => {
      timer = setTimeout(() => resolve('late'), timeoutMs);
    });
    const attempt = request();
    // A lost race's failure must not surface as an unhandled rejection.
    attempt.catch(() => undefined);
    try {
      const winner = await Promise.race([attempt, late]);
      if (winner !== 'late') return winner as T;
    } finally {
      clearTimeout(timer);
    }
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
