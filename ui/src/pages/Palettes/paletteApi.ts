// The palette service's collection request.

import { paletteService } from '../../services';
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
