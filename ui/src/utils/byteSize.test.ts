import { describe, expect, it } from 'vitest';
import { formatBytes } from './byteSize';

describe('formatBytes', () => {
  it.each([
    // [bytes, locale, text]
    [0, 'en', '0 B'],
    [1023, 'en', '1,023 B'],
    [1024, 'en', '1 KB'],
    [1536, 'zh', '1.5 KB'],
    [500 * 1024 * 1024, 'en', '500 MB'],
    [99.96 * 1024 ** 3, 'en', '100 GB'],
    [12.34 * 1024 ** 3, 'zh', '12.3 GB'],
    [12.34 * 1024 ** 3, 'de', '12,3 GB'],
    [3 * 1024 ** 4 + 1, 'en', '3 TB'],
    [2 ** 53, 'en', '8 PB'],
    [4096 * 1024 ** 5, 'en', '4,096 PB'],
  ])('%d bytes in %s -> "%s"', (bytes, locale, text) => {
    expect(formatBytes(bytes, locale)).toBe(text);
  });

  it('gives nothing for what is not a size', () => {
    for (const bad of [-1, Number.NaN, Number.POSITIVE_INFINITY]) expect(formatBytes(bad, 'en')).toBe('');
  });
});
