import { afterEach, describe, expect, it, vi } from 'vitest';
import { chooseTmpUid } from './useQrWindowPolling';

afterEach(() => vi.restoreAllMocks());

describe('chooseTmpUid', () => {
  it('draws non-negative integers below the current Unix time in seconds', () => {
    const now = Date.UTC(2025, 0, 1);
    const drawn = Array.from({ length: 200 }, () => chooseTmpUid(now));
    for (const uid of drawn) {
      expect(Number.isInteger(uid)).toBe(true);
      expect(uid).toBeGreaterThanOrEqual(0);
      expect(uid).toBeLessThan(now / 1000);
    }
    expect(new Set(drawn).size).toBeGreaterThan(190);
  });

  it('takes its words from the secure source and redraws those that would bias the result', () => {
    const words = [0xffffffff, 1_000_000_123];
    const source = vi.spyOn(crypto, 'getRandomValues').mockImplementation((array) => {
      (array as Uint32Array)[0] = words.shift() ?? 0;
      return array;
    });
    // 2^32 is not a multiple of 1_000_000_000, so the top word is redrawn.
    expect(chooseTmpUid(1_000_000_000_000)).toBe(123);
    expect(source).toHaveBeenCalledTimes(2);
  });
});
