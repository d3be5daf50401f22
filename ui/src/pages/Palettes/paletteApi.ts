// The palette service's collection request.

import { paletteService } from '../../services';
import { provideAheadStarter } from './ahead';
import { readPalettes, type PaletteElement } from './paletteList';

export const PALETTE_PATH = '/release/lumora-serverless/subject_palette';

/** Index of a filter colour (0 to 4), or null for no filter. */
export type PaletteFilter = number | null;

/** The request body: `color` holds the filter index as text; no filter sends {}. */
export function paletteRequestBody(filter: PaletteFilter): { color?: string } {
  return filter === null ? {} : { color: String(filter) };
}

/** FetchPalettes: the collection, or the part of one filter colour. */
export async function fetchPalettes(filter: PaletteFilter): Promise<PaletteElement[]> {
  const body = await paletteService.post<unknown>(PALETTE_PATH, paletteRequestBody(filter), { language: false });
  return readPalettes(body);
}

/** How long a request started ahead waits for the page to take it. */
export const AHEAD_TAKE_MS = 1000;

let ahead: { at: number; reply: Promise<PaletteElement[]> } | null = null;
// The page is up and has made its first request (with or without one ahead).
let asked = false;

/**
 * Starts the page's first request (the whole collection) as the route
 * switches to the page, for the page's first query to take (see takeAhead).
 */
export function fetchPalettesAhead(): void {
  // A page that mounted first has asked already: no second request.
  if (asked) return;
  const reply = fetchPalettes(null);
  // Whoever takes it sees a failure; one left untaken is dropped.
  reply.catch(() => undefined);
  ahead = { at: performance.now(), reply };
}

/**
 * The request of `filter` started ahead for this visit, once: only the whole
 * collection is, and only a recent one counts (a switch whose page never
 * mounted leaves one behind). Null when there is none: the page asks itself.
 */
export function takeAhead(filter: PaletteFilter): Promise<PaletteElement[]> | null {
  asked = true;
  if (filter !== null || !ahead) return null;
  const { at, reply } = ahead;
  ahead = null;
  return performance.now() - at <= AHEAD_TAKE_MS ? reply : null;
}

/** The page is going: drops a request started ahead that no query took. */
export function dropAhead(): void {
  ahead = null;
  asked = false;
}

provideAheadStarter(fetchPalettesAhead);
