import { describe, expect, it } from 'vitest';
import { insertUrl, originText, readFavourites, readMaterial, shownTags, type Material } from './material';

const m = (extra: Partial<Material>): Material => ({ id: 1, ...extra });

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
