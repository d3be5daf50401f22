// Material records as the material service sends them, and the rules the
// cards and the popover apply to them. Pure: no app imports.

/** One material of a listing page (also the `fav_mtl` of a favourite). */
export interface Material {
  id: number;
  name?: string | null;
  /** 0: preview; 1: file handed to the add-in; 2 (optional): preferred file. */
  actual_paths?: string[] | null;
  /** Preview used when there are no `actual_paths`. */
  url?: string | null;
  tags?: string[] | null;
  source?: string | null;
  creator?: string | null;
  protocal?: string | null;
  width?: number | null;
  height?: number | null;
}

/** A favourite: its own id (used to remove it) and the material. */
export interface Favourite {
  id: number;
  fav_mtl: Material;
}

/** A deciphered listing page. */
export interface MaterialPage {
  results: Material[];
  /** Absolute address of the next page; null on the last one. */
  next: string | null;
}

export interface PixelSize {
  width: number;
  height: number;
}

const isText = (v: unknown): v is string => typeof v === 'string';

/**
 * Reads one record from a service reply; null when it lacks a numeric id.
 * Fields of the wrong type are dropped so a card never draws garbage.
 */
export function readMaterial(raw: unknown): Material | null {
  if (typeof raw !== 'object' || raw === null) return null;
  const r = raw as Record<string, unknown>;
  if (typeof r.id !== 'number' || !Number.isFinite(r.id)) return null;
  const texts = (v: unknown): string[] | undefined => (Array.isArray(v) ? v.filter(isText) : undefined);
  const size = (v: unknown): number | undefined => (typeof v === 'number' && v > 0 ? v : undefined);
  return {
    id: r.id,
    name: isText(r.name) ? r.name : '',
    actual_paths: texts(r.actual_paths),
    url: isText(r.url) ? r.url : undefined,
    tags: texts(r.tags),
    source: isText(r.source) ? r.source : undefined,
    creator: isText(r.creator) ? r.creator : undefined,
    protocal: isText(r.protocal) ? r.protocal : undefined,
    width: size(r.width),
    height: size(r.height),
  };
}

/** The records of a list reply that can be shown; others are left out. */
export function readMaterials(raw: unknown): Material[] {
  if (!Array.isArray(raw)) return [];
  const out: Material[] = [];
  for (const item of raw) {
    const m = readMaterial(item);
    if (m) out.push(m);
  }
  return out;
}

/** Favourite records of a reply; entries without an id or a material are left out. */
export function readFavourites(raw: unknown): Favourite[] {
  if (!Array.isArray(raw)) return [];
  const out: Favourite[] = [];
  for (const item of raw) {
    if (typeof item !== 'object' || item === null) continue;
    const f = item as Record<string, unknown>;
    const m = readMaterial(f.fav_mtl);
    if (typeof f.id === 'number' && m) out.push({ id: f.id, fav_mtl: m });
  }
  return out;
}

/** The preview address: `actual_paths[0]`, or `url` when there are no paths. */
export function previewUrl(m: Material): string {
  const paths = m.actual_paths;
  if (paths && paths.length > 0) return paths[0] ?? '';
  return m.url ?? '';
}

/**
 * The file handed to the add-in: the third path when it is not empty, else
 * the second; null when the record has no file to insert.
 */
export function insertUrl(m: Material): string | null {
  const paths = m.actual_paths;
  if (!paths) return null;
  const preferred = paths[2];
  if (preferred) return preferred;
  return paths[1] || null;
}

/** The origin line of the popover: source, "/" and creator, or "unknown". */
export function originText(m: Material): string {
  if (!m.source) return 'unknown';
  return m.creator ? `${m.source}/${m.creator}` : m.source;
}

/** The parts of a material's citation, each filled in ("unknown" pieces already translated by the caller). */
export interface CitationParts {
  name: string;
  origin: string;
  licence: string;
  id: number;
}

/** What a citation of `m` is made of; `unknown` stands in for a missing name, origin or licence. */
export function citationParts(m: Material, unknown: string): CitationParts {
  return {
    name: m.name || unknown,
    origin: m.source ? originText(m) : unknown,
    licence: m.protocal || unknown,
    id: m.id,
  };
}

/** Tags the popover shows as chips: from the third on. */
export function shownTags(m: Material): string[] {
  return (m.tags ?? []).slice(2);
}

/** The id of the favourite that holds material `id`, or "" when none does. */
export function favouriteIdOf(favourites: readonly Favourite[], id: number): string {
  const f = favourites.find((x) => x.fav_mtl.id === id);
  return f ? String(f.id) : '';
}

/** The size a card starts with: the record's own, when the service sent one. */
export function recordSize(m: Material): PixelSize | null {
  return m.width && m.height ? { width: m.width, height: m.height } : null;
}
