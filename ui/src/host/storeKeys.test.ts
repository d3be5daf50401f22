import { describe, expect, it } from 'vitest';
import { downloadCountKey, NOTIFYING_KEYS, passwordSetKey, STORE_DEFAULTS, STORE_KEYS } from './storeKeys';

describe('store key table', () => {
  const known = new Set<string>(Object.values(STORE_KEYS));

  it('names every key the host announces or has a default for', () => {
    expect([...NOTIFYING_KEYS].filter((k) => !known.has(k))).toEqual([]);
    expect(Object.keys(STORE_DEFAULTS).filter((k) => !known.has(k))).toEqual([]);
  });

  it('gives each key one name', () => {
    expect(known.size).toBe(Object.keys(STORE_KEYS).length);
  });

  it.each([
    [downloadCountKey, 'downloaded_count-1001'],
    [passwordSetKey, 'passwordSet-1001'],
  ])('builds the per-account key %#', (build, key) => {
    expect(build('1001')).toBe(key);
  });
});
