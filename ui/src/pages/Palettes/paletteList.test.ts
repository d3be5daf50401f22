import { describe, expect, it } from 'vitest';
import {
  initialList,
  listReducer,
  pageOf,
  readPalettes,
  searchPalettes,
  shownList,
  themeColors,
  type ListAction,
  type ListState,
  type PaletteElement,
} from './paletteList';

const rec = (name: string, name_en = '', palette = ['#000000']): PaletteElement => ({ name, name_en, palette });
const many = (n: number) => Array.from({ length: n }, (_, i) => rec(`P${i + 1}`));
const run = (actions: ListAction[], from: ListState = initialList) => actions.reduce(listReducer, from);

describe('paging', () => {
  it('19 palettes make three pages, the third holding one', () => {
    const state = run([{ type: 'reply', records: many(19) }]);
    expect(state.pages).toBe(3);
    expect(pageOf(state.displayed, 1).map((r) => r.name)).toEqual(many(9).map((r) => r.name));
    expect(pageOf(state.displayed, 3).map((r) => r.name)).toEqual(['P19']);
  });

  it('a search that matches nothing empties the grid but keeps the page count', () => {
    const state = run([
      { type: 'reply', records: many(19) },
      { type: 'page', page: 2 },
      { type: 'search', text: 'zzz' },
    ]);
    expect(state.displayed).toEqual([]);
    expect(state.pages).toBe(3);
    expect(state.page).toBe(1);
  });

  it('a search with a new result goes back to page 1; the same result leaves the page alone', () => {
    const on2 = run([
      { type: 'reply', records: many(19) },
      { type: 'page', page: 2 },
    ]);
    expect(run([{ type: 'search', text: 'P' }], on2).page).toBe(2);
    const found = run([{ type: 'search', text: 'P1' }], on2);
    expect(found.page).toBe(1);
    expect(found.pages).toBe(2);
  });

  it('a new reply replaces the search result without searching again, and a filter change goes to page 1', () => {
    const searched = run([
      { type: 'reply', records: many(19) },
      { type: 'search', text: 'P19' },
    ]);
    expect(searched.displayed.map((r) => r.name)).toEqual(['P19']);
    const replied = run([{ type: 'reply', records: many(12) }], searched);
    expect(replied.displayed).toHaveLength(12);
    expect(run([{ type: 'search', text: 'P12' }], replied).displayed.map((r) => r.name)).toEqual(['P12']);
    expect(run([{ type: 'page', page: 2 }, { type: 'filter' }], replied).page).toBe(1);
  });

  it('a shorter reply does not leave the grid on a page that is gone', () => {
    const state = run([
      { type: 'reply', records: many(19) },
      { type: 'page', page: 3 },
      { type: 'reply', records: many(10) },
    ]);
    expect(state.page).toBe(2);
    expect(run([{ type: 'page', page: 9 }], state).page).toBe(2);
  });
});

describe('narrowing on this side', () => {
  const even = (r: PaletteElement) => Number(r.name.slice(1)) % 2 === 0;

  it('pages through the kept records, from page 1, and follows later replies and searches', () => {
    const narrowed = run([
      { type: 'reply', records: many(19) },
      { type: 'page', page: 3 },
      { type: 'keep', keep: even },
    ]);
    expect(narrowed.page).toBe(1);
    expect(narrowed.pages).toBe(1);
    expect(shownList(narrowed).map((r) => r.name)).toEqual(['P2', 'P4', 'P6', 'P8', 'P10', 'P12', 'P14', 'P16', 'P18']);
    const searched = run([{ type: 'search', text: 'P1' }], narrowed);
    expect(shownList(searched).map((r) => r.name)).toEqual(['P10', 'P12', 'P14', 'P16', 'P18']);
    const replied = run([{ type: 'reply', records: many(40) }], searched);
    expect(shownList(replied)).toHaveLength(20);
    expect(replied.pages).toBe(3);
    const all = run([{ type: 'keep', keep: null }], replied);
    expect(shownList(all)).toHaveLength(40);
    expect(all.pages).toBe(5);
  });

  it('keeps the page count when nothing is kept, as a search that matches nothing does', () => {
    const none = run([
      { type: 'reply', records: many(19) },
      { type: 'keep', keep: () => false },
    ]);
    expect(shownList(none)).toEqual([]);
    expect(none.pages).toBe(3);
  });
});

describe('search', () => {
  const list = [
    rec('深海细胞', 'Deep Sea Cell'),
    rec('Ocean Mist', 'Ocean Mist'),
    rec('晨曦', 'Cell Dawn'),
    rec('Blue Ocean', 'Blue Ocean'),
    rec('Coral', 'Cobalt Earth Light Layer'),
    rec('oc', 'oc'),
  ];

  it('ranks exact and prefix matches before matches inside a word, before loose letters', () => {
    expect(searchPalettes(list, 'oc').map((r) => r.name)).toEqual(['oc', 'Ocean Mist', 'Blue Ocean']);
    // "Cell Dawn" starts with it, "Deep Sea Cell" has a word starting with it,
    // "Cobalt Earth Light Layer" only spells it with its initials.
    expect(searchPalettes(list, 'cell').map((r) => r.name)).toEqual(['晨曦', '深海细胞', 'Coral']);
  });

  it('matches the Chinese name too, and an empty text keeps every record in reply order', () => {
    expect(searchPalettes(list, '细胞').map((r) => r.name)).toEqual(['深海细胞']);
    expect(searchPalettes(list, '')).toEqual(list);
  });
});

describe('replies and themes', () => {
  it('reads `result`, drops entries that are not palettes, and treats a missing list as empty', () => {
    expect(
      readPalettes({
        result: [
          { name: 'A', name_en: 'A', palette: ['#111111'] },
          { name: 'B', palette: ['#222222'] },
          { name: 3, palette: [] },
          { name: 'C', palette: '#333333' },
          null,
        ],
      }),
    ).toEqual([rec('A', 'A', ['#111111']), rec('B', '', ['#222222'])]);
    for (const body of [{}, { result: 'x' }, null, 'text', undefined]) expect(readPalettes(body)).toEqual([]);
  });

  it('sends the first six colours of a longer palette and all of a shorter one', () => {
    expect(themeColors(['1', '2', '3', '4', '5', '6', '7'])).toEqual(['1', '2', '3', '4', '5', '6']);
    expect(themeColors(['1', '2', '3', '4'])).toEqual(['1', '2', '3', '4']);
  });
});
