import { describe, expect, it } from 'vitest';
import { cardName, insertUrl, originText, readFavourites, readMaterial, shownTags, type Material } from './material';

const m = (extra: Partial<Material>): Material => ({ id: 1, ...extra });

describe('cardName', () => {
  it.each([
    ['abcdefghi', 8, 'abcdefgh...'],
    ['abcdefgh', 8, 'abcdefgh'],
    ['abc', 8, 'abc'],
    ['', 8, 'unknown'],
    ['细胞与组织中', 8, '细胞与组织...'],
    ['细胞与组织', 8, '细胞与组织'],
    // The first character is not examined; a digit later makes it non-Latin.
    ['细Blue cell', 8, '细Blue ce...'],
    ['Cell 12345', 8, 'Cell ...'],
    ['Blue neuron cells', 15, 'Blue neuron cel...'],
    ['Blue neuron cell 1', 15, 'Blue ...'],
    // Code 222 counts as Latin, 223 does not.
    ['a\u00de\u00de\u00de\u00de\u00de\u00de\u00de\u00de', 8, 'a\u00de\u00de\u00de\u00de\u00de\u00de\u00de...'],
    ['a\u00df\u00df\u00df\u00df\u00df', 8, 'a\u00df\u00df\u00df\u00df...'],
  ])('%j (Latin limit %i) shows %j', (name, latinMax, shown) => {
    expect(cardName(name, latinMax)).toBe(shown);
  });
});

describe('insertUrl', () => {
  it.each([
    [['p', 'f', 'g'], 'g'],
    [['p', 'f'], 'f'],
    [['p', 'f', ''], 'f'],
    [['p'], null],
    [undefined, null],
  ])('paths %j send %j', (paths, url) => {
    expect(insertUrl(m({ actual_paths: paths }))).toBe(url);
  });
});

describe('popover texts', () => {
  it.each([
    [{ source: 'Lib', creator: 'Lin' }, 'Lib/Lin'],
    [{ source: 'Lib' }, 'Lib'],
    [{ creator: 'Lin' }, 'unknown'],
  ])('origin of %j is %j', (fields, text) => {
    expect(originText(m(fields))).toBe(text);
  });

  it('shows tags from the third on', () => {
    expect(shownTags(m({ tags: ['a', 'b'] }))).toEqual([]);
    expect(shownTags(m({ tags: ['a', 'b', 'c'] }))).toEqual(['c']);
    expect(shownTags(m({}))).toEqual([]);
  });
});

describe('reading replies', () => {
  it('keeps records with an id and drops fields of the wrong type', () => {
    expect(readMaterial({ id: 'x' })).toBeNull();
    expect(readMaterial({ id: 3, name: 5, actual_paths: ['a', 7, 'b'], width: -1, tags: 'x' })).toEqual({
      id: 3,
      name: '',
      actual_paths: ['a', 'b'],
      url: undefined,
      tags: undefined,
      source: undefined,
      creator: undefined,
      protocal: undefined,
      width: undefined,
      height: undefined,
    });
    expect(readFavourites([{ id: 1, fav_mtl: { id: 2 } }, { id: 3 }, null, { fav_mtl: { id: 4 } }])).toHaveLength(1);
  });
});
