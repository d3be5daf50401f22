import { describe, expect, it } from 'vitest';
import { FALLBACK_COLORS, makeCandidates, regeneratePlan } from './candidates';

const c = (n: number) => Array.from({ length: n }, (_, i) => `c${i + 1}`);

/** A fixed sequence of "random" numbers, repeated. */
const sequence = (...values: number[]) => {
  let i = 0;
  return () => values[i++ % values.length] as number;
};

describe('candidates', () => {
  it.each([
    // [extracted, every plan]
    [[], [...FALLBACK_COLORS]],
    [c(1), c(1)],
    [c(3), c(3)],
    [c(5), c(5)],
  ])('%j gives four plans of %j', (colors, plan) => {
    expect(makeCandidates(colors)).toEqual([plan, plan, plan, plan]);
  });

  it('takes the first five, the last five and two random draws of five from seven colours', () => {
    const [first, last, drawA, drawB] = makeCandidates(c(7));
    expect(first).toEqual(['c1', 'c2', 'c3', 'c4', 'c5']);
    expect(last).toEqual(['c3', 'c4', 'c5', 'c6', 'c7']);
    for (const draw of [drawA, drawB]) {
      expect(draw).toHaveLength(5);
      expect(new Set(draw).size).toBe(5);
      for (const code of draw ?? []) expect(c(7)).toContain(code);
    }
  });

  it('draws the two random plans independently and in random order', () => {
    // 0.99 picks the last left, 0 the first: the draws differ and come out of order.
    const [, , drawA, drawB] = makeCandidates(c(7), sequence(0.99, 0, 0.99, 0, 0.99, 0, 0, 0, 0, 0));
    expect(drawA).toEqual(['c7', 'c1', 'c6', 'c2', 'c5']);
    expect(drawB).toEqual(['c1', 'c2', 'c3', 'c4', 'c5']);
  });

  it('never repeats a colour when the list itself has none twice', () => {
    for (let n = 6; n < 12; n++) {
      for (const plan of makeCandidates(c(n)).slice(2)) expect(new Set(plan).size).toBe(5);
    }
  });
});

describe('regeneratePlan', () => {
  const plan = ['c1', 'c2', 'c3', 'c4', 'c5'];

  it.each([
    // [locked places, pool size]
    [[true, false, false, false, false], 9],
    [[false, true, false, true, false], 9],
    [[true, true, true, true, false], 6],
    [[false, false, false, false, false], 12],
  ])('keeps the colours locked at %j in place and draws the others anew', (locked, poolSize) => {
    for (let seed = 0; seed < 20; seed++) {
      const next = regeneratePlan(plan, locked, c(poolSize), sequence(((seed * 7) % 10) / 10, 0.35, 0.9));
      expect(next).toHaveLength(5);
      next.forEach((colour, i) => {
        if (locked[i]) expect(colour).toBe(plan[i]);
        // Enough new colours in the pool: an unlocked place gets one the plan did not show.
        else expect(plan).not.toContain(colour);
      });
      expect(new Set(next).size).toBe(5);
    }
  });

  it('never repeats a locked colour, and reuses shown colours only when the pool has no new ones', () => {
    const next = regeneratePlan(
      ['#AA0000', 'c2', 'c3'],
      [true, false, false],
      ['#aa0000', 'c2', 'c3', 'c4'],
      sequence(0),
    );
    expect(next[0]).toBe('#AA0000');
    expect(next[1]).toBe('c4');
    expect(next[2]).toMatch(/^c[23]$/);
  });

  it('leaves a place as it was when the pool has nothing left for it', () => {
    expect(regeneratePlan(['c1', 'c2', 'c3'], [true, false, false], ['c1', 'c2'], sequence(0))).toEqual([
      'c1',
      'c2',
      'c3',
    ]);
  });
});
