// The function catalogue of the help page: reading the support service's
// reply and ranking its entries against the search text.

import { matchSorter } from 'match-sorter';

/** Field names of a catalogue entry, as the support service sends them. */
export const FIELD = {
  NAME: '名称',
  ICON: '图标',
  KEYWORDS: '关键词',
  LOCATION: '位置',
  DESCRIPTION: '描述',
  NOTES: '更多说明',
} as const;

export interface FunctionEntry {
  /** Function name: the entry's identity and search label. */
  [FIELD.NAME]: string;
  [FIELD.ICON]?: string;
  /** Keywords separated by the full-width comma. */
  [FIELD.KEYWORDS]?: string;
  [FIELD.LOCATION]: string;
  [FIELD.DESCRIPTION]?: string;
  [FIELD.NOTES]?: string;
}

const KEYWORD_SEPARATOR = '，';

/** The entry's keywords, in order, blanks left out. */
export function keywordsOf(entry: FunctionEntry): string[] {
  return (entry[FIELD.KEYWORDS] ?? '')
    .split(KEYWORD_SEPARATOR)
    .map((k) => k.trim())
    .filter((k) => k !== '');
}

function text(value: unknown): string | undefined {
  return typeof value === 'string' && value !== '' ? value : undefined;
}

/**
 * The entries of a catalogue reply, in the order received. Entries without
 * a name or a location are left out, as is a second entry of the same name;
 * optional fields that are not text are dropped. A reply without a `result`
 * list is not a catalogue and throws.
 */
export function readCatalogue(reply: unknown): FunctionEntry[] {
  const result = typeof reply === 'object' && reply !== null ? (reply as { result?: unknown }).result : undefined;
  if (!Array.isArray(result)) throw new Error('the catalogue reply has no result list');
  const seen = new Set<string>();
  const entries: FunctionEntry[] = [];
  for (const item of result) {
    if (typeof item !== 'object' || item === null) continue;
    const raw = item as Record<string, unknown>;
    const name = text(raw[FIELD.NAME]);
    const location = text(raw[FIELD.LOCATION]);
    if (name === undefined || location === undefined || seen.has(name)) continue;
    seen.add(name);
    const entry: FunctionEntry = { [FIELD.NAME]: name, [FIELD.LOCATION]: location };
    for (const field of [FIELD.ICON, FIELD.KEYWORDS, FIELD.DESCRIPTION, FIELD.NOTES] as const) {
      const value = text(raw[field]);
      if (value !== undefined) entry[field] = value;
    }
    entries.push(entry);
  }
  return entries;
}

/**
 * The entries matching `search` in name, keywords, description or notes,
 * best first: exact, start, start of a word, inside, acronym, letters in
 * order; ties by that field order, then alphabetically. Each keyword counts
 * on its own, so a keyword typed in full is an exact match. An empty text
 * keeps every entry in the order received.
 */
export function rankEntries(entries: readonly FunctionEntry[], search: string): FunctionEntry[] {
  if (search === '') return [...entries];
  return matchSorter(entries, search, {
    keys: [FIELD.NAME, (entry) => keywordsOf(entry), FIELD.DESCRIPTION, FIELD.NOTES],
  });
}
