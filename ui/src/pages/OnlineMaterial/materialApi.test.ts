import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeHost, setHostBackend } from '../../host';
import { filterQuery, listingQuery, parseCategoryTree, raceWithReissue } from './materialApi';

describe('listing query', () => {
  it.each([
    [[['subjects', 'LIFE']], 'subjects=LIFE'],
    [
      [
        ['subjects', 'LIFE'],
        ['categories', 'L_P'],
      ],
      'subjects=LIFE&categories=L_P',
    ],
    [
      [
        ['subjects', 'LIFE'],
        ['categories', ''],
      ],
      'subjects=LIFE',
    ],
    [
      [
        ['categories', 'L_P'],
        ['subjects', 'LIFE'],
      ],
      'categories=L_P&subjects=LIFE',
    ],
    [
      [
        ['subjects', 'LIFE'],
        ['categories', 'a&b=c'],
      ],
      'subjects=LIFE&categories=a%26b%3Dc',
    ],
  ] as [[string, string][], string][])('%j -> %s', (params, query) => {
    expect(listingQuery(params)).toBe(query);
  });

  it('puts the subject first and the category after it', () => {
    expect(filterQuery('L_CT')).toBe('subjects=LIFE&categories=L_CT');
    expect(filterQuery('')).toBe('subjects=LIFE');
  });
});

describe('parseCategoryTree', () => {
  it('reads codes, labels up to a further comma, nesting and order', () => {
    const tree = parseCategoryTree({
      'L_P,Proteins': ['L_P_E,Enzymes,more', 'bad-no-label'],
      'L_CT,Cells': { 'L_CT_C,Cells': ['L_CT_C_N,Neurons'] },
      'L_Q,Odd': 7,
    });
    expect(tree.map((n) => [n.code, n.label])).toEqual([
      ['L_P', 'Proteins'],
      ['L_CT', 'Cells'],
      ['L_Q', 'Odd'],
    ]);
    expect(tree[0]!.children.map((c) => [c.code, c.label])).toEqual([
      ['L_P_E', 'Enzymes'],
      ['bad-no-label', 'bad-no-label'],
    ]);
    expect(tree[1]!.children[0]!.children[0]!.code).toBe('L_CT_C_N');
    expect(parseCategoryTree(['not', 'an object'])).toEqual([]);
  });
});

describe('raceWithReissue', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    setHostBackend(new FakeHost());
  });
  afterEach(() => {
    vi.useRealTimers();
    setHostBackend(null);
  });

  it('asks again every 3 seconds until a reply comes in time, dropping the late ones', async () => {
    const calls: number[] = [];
    const request = () => {
      const n = calls.push(Date.now());
      // The first two answer after 5 s, the third at once.
      return new Promise<string>((resolve) => setTimeout(() => resolve(`reply ${n}`), n < 3 ? 5000 : 0));
    };
    const result = raceWithReissue(request, () => true, 3000);
    await vi.advanceTimersByTimeAsync(6001);
    await expect(result).resolves.toBe('reply 3');
    expect(calls.length).toBe(3);
    expect(calls[1]! - calls[0]!).toBe(3000);
  });

  it('stops when the listing is no longer wanted', async () => {
    let wanted = true;
    const request = vi.fn(() => new Promise<string>(() => undefined));
    const result = raceWithReissue(request, () => wanted, 3000);
    await vi.advanceTimersByTimeAsync(3000);
    wanted = false;
    await vi.advanceTimersByTimeAsync(3000);
    await expect(result).resolves.toBeNull();
    expect(request).toHaveBeenCalledTimes(2);
  });

  it('passes a failure on', async () => {
    await expect(
      raceWithReissue(
        () => Promise.reject(new Error('down')),
        () => true,
      ),
    ).rejects.toThrow('down');
  });
});
