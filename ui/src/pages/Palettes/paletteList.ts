// The palette browser's data: records as the service sends them, the five
// filter colours, and the list logic (search, pages, name cut) as pure
// functions and one reducer, so the page only wires them to controls.

import { matchSorter } from 'match-sorter';

/** A palette as the palette service returns it. */
export interface PaletteElement {
  name: string;
  /** Second (English) name: searched, never shown. */
  name_en: string;
  /** Colour codes, passed on to the swatch and the add-in unchanged. */
  palette: string[];
}

/** The filter colours; the index, not the colour, goes to the service. */
export const Colors = ['#D4E3FC', '#0052D9', '#E34D59', '#ED7B2F', '#00A870'] as const;

/** Palettes on one page of the grid. */
export const PER_PAGE = 9;
/** Colours a theme insertion carries at most. */
export const THEME_COLORS = 6;

export function pageCount(records: number): number {
  return Math.ceil(records / PER_PAGE);
}

/** Records of page `page` (counted from 1). */
export function pageOf<T>(list: readonly T[], page: number): T[] {
  return list.slice((page - 1) * PER_PAGE, page * PER_PAGE);
}

/** The colours a theme insertion of this palette sends: its first six. */
export function themeColors(palette: readonly string[]): string[] {
  return palette.slice(0, THEME_COLORS);
}

/**
 * Records matching `text` on `name` and `name_en`, closest first (exact and
 * prefix matches before matches inside a word, before loose in-order
 * letters); equal matches keep the reply's order. An empty text keeps all.
 */
export function searchPalettes(list: readonly PaletteElement[], text: string): PaletteElement[] {
  if (text === '') return [...list];
  return matchSorter(list, text, {
    keys: ['name', 'name_en'],
    baseSort: (a, b) => a.index - b.index,
  });
}

function isPalette(value: unknown): value is PaletteElement {
  if (typeof value !== 'object' || value === null) return false;
  const v = value as Record<string, unknown>;
  return (
    typeof v.name === 'string' &&
    (v.name_en === undefined || typeof v.name_en === 'string') &&
    Array.isArray(v.palette) &&
    v.palette.every((c) => typeof c === 'string')
  );
}

/**
 * The records of a reply body: its `result` list, without entries that are
 * not palettes. A body without a `result` list gives an empty list.
 */
export function readPalettes(body: unknown): PaletteElement[] {
  const result = typeof body === 'object' && body !== null ? (body as { result?: unknown }).result : undefined;
  if (!Array.isArray(result)) return [];
  return result.filter(isPalette).map((p) => ({ name: p.name, name_en: p.name_en ?? '', palette: [...p.palette] }));
}

// ---- what the grid shows -----------------------------------------------------

export interface ListState {
  /** Records of the latest reply. */
  full: PaletteElement[];
  /** The full list or the search result. */
  displayed: PaletteElement[];
  /**
   * A narrowing the page applies on top of the displayed list, on this side
   * of the service (the colour-vision filter); null keeps every record.
   */
  keep: ((record: PaletteElement) => boolean) | null;
  /** Counted from 1. */
  page: number;
  /** Follows the shown list while it is not empty. */
  pages: number;
}

export type ListAction =
  | { type: 'reply'; records: PaletteElement[] }
  | { type: 'search'; text: string }
  | { type: 'filter' }
  | { type: 'keep'; keep: ((record: PaletteElement) => boolean) | null }
  | { type: 'page'; page: number };

export const initialList: ListState = { full: [], displayed: [], keep: null, page: 1, pages: 1 };

/** The records the grid pages through: the displayed list, narrowed when the page narrows it. */
export function shownList(state: ListState): PaletteElement[] {
  return state.keep ? state.displayed.filter(state.keep) : state.displayed;
}

function sameRecords(a: readonly PaletteElement[], b: readonly PaletteElement[]): boolean {
  return a.length === b.length && a.every((r, i) => r === b[i]);
}

function show(state: ListState, displayed: PaletteElement[], page: number): ListState {
  const next = { ...state, displayed };
  const shown = shownList(next).length;
  const pages = shown > 0 ? pageCount(shown) : state.pages;
  // A shorter list must not leave the grid on a page that no longer exists.
  return { ...next, pages, page: Math.max(1, Math.min(page, pages)) };
}

export function listReducer(state: ListState, action: ListAction): ListState {
  switch (action.type) {
    case 'reply':
      // A new reply replaces both lists; the search is applied again only
      // when its text changes.
      return show({ ...state, full: action.records }, action.records, state.page);
    case 'search': {
      const result = searchPalettes(state.full, action.text);
      if (sameRecords(result, state.displayed)) return state;
      return show(state, result, 1);
    }
    case 'filter':
      return state.page === 1 ? state : { ...state, page: 1 };
    case 'keep':
      return show({ ...state, keep: action.keep }, state.displayed, 1);
    case 'page':
      return { ...state, page: Math.max(1, Math.min(action.page, state.pages)) };
  }
}
