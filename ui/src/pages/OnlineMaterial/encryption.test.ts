import { describe, expect, it } from 'vitest';
import { decipherText } from './encryption';
import fixture from './fixtures/cipher-vectors.json';

// The vectors were made by OpenSSL (fixtures/make-cipher-vectors.sh).
describe('decipherText', () => {
  it.each(fixture.vectors)('opens $name', ({ plain, cipher }) => {
    expect(decipherText(cipher, fixture.phrase)).toBe(plain);
  });

  it('opens a listing page into the JSON the page reads', () => {
    const page = fixture.vectors.find((v) => v.name === 'a listing page');
    const parsed = JSON.parse(decipherText(page!.cipher, fixture.phrase)) as { results: { id: number }[] };
    expect(parsed.results.map((r) => r.id)).toEqual([10001, 10002]);
  });

  it.each([
    ['another key phrase', (c: string) => c, 'tavolk4719'],
    ['a cut-off last block', (c: string) => btoa(atob(c).slice(0, 24)), fixture.phrase],
    ['text that is not base64', () => '%%%not base64%%%', fixture.phrase],
  ])('refuses %s', (_, change, phrase) => {
    const cipher = fixture.vectors.find((v) => v.name === 'UTF-8 text')!.cipher;
    expect(() => decipherText(change(cipher), phrase)).toThrow();
  });
});
