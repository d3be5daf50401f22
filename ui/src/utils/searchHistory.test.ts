import { describe, expect, it } from 'vitest';
import { historyChipLabel, parseSearchHistory, recordSearch } from './searchHistory';

const ten = Array.from({ length: 10 }, (_, i) => `t${i}`);

describe('recordSearch', () => {
  it.each([
    ['an eleventh text pushes the oldest out', ten, 'new', ['new', ...ten.slice(0, 9)]],
    ['a known text moves to the front', ['a', 'b', 'c'], 'c', ['c', 'a', 'b']],
    ['an empty text records nothing', ['a'], '', ['a']],
    ['a first text', [], 'x', ['x']],
  ])('%s', (_, history, text, expected) => {
    expect(recordSearch(history, text)).toEqual(expected);
  });
});

describe('parseSearchHistory', () => {
  it.each([
    [null, []],
    ['not json', []],
    ['{"a":1}', []],
    ['["a",2,"b"]', ['a', 'b']],
  ])('%j reads as %j', (stored, expected) => {
    expect(parseSearchHistory(stored)).toEqual(expected);
  });
});

it('cuts chip labels to ten characters', () => {
  expect(historyChipLabel('0123456789')).toBe('0123456789');
  expect(historyChipLabel('0123456789a')).toBe('0123456789...');
});
