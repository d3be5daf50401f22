import { describe, expect, it } from 'vitest';
import { FALLBACK_COLORS, makeCandidates } from './candidates';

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
