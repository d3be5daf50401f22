import { describe, expect, it, beforeAll, afterAll } from 'vitest';
import { ecb } from '@noble/ciphers/aes.js';
import { md5 } from '@noble/hashes/legacy.js';
import { encipherText, decipherText } from '../src/cipher.js';
import { start, json, type Running } from './helpers.js';

// The front end opens listings with these primitives; deciphering with them
// checks our cipher against an independent implementation.
function nobleDecipher(b64: string, phrase: string): string {
  const key = md5(new TextEncoder().encode(phrase));
  return new TextDecoder().decode(ecb(key).decrypt(Buffer.from(b64, 'base64')));
}

function nobleEncipher(text: string, phrase: string): string {
  const key = md5(new TextEncoder().encode(phrase));
  return Buffer.from(ecb(key).encrypt(new TextEncoder().encode(text))).toString('base64');
}

describe('listing cipher', () => {
  const cases = [
    '',
    'a',
    '0123456789abcde',
    '0123456789abcdef',
    '{"results":[{"name":"蓝色神经细胞"}],"next":null}',
    'x'.repeat(1000),
  ];

  it.each(cases)('round-trips %j through an independent AES-128-ECB/PKCS#7', (text) => {
    expect(nobleDecipher(encipherText(text, 'tavolk4718'), 'tavolk4718')).toBe(text);
    expect(decipherText(nobleEncipher(text, 'tavolk4718'), 'tavolk4718')).toBe(text);
  });

  it('pads a full block with a whole extra block', () => {
    expect(Buffer.from(encipherText('0123456789abcdef', 'k'), 'base64')).toHaveLength(32);
  });

  it('does not open with another phrase', () => {
    const c = encipherText('{"results":[]}', 'tavolk4718');
    expect(() => nobleDecipher(c, 'other')).toThrow();
  });
});

describe('listing replies', () => {
  let s: Running;
  beforeAll(async () => (s = await start({ materialKeyPhrase: 'custom phrase' })));
  afterAll(() => s.close());

  it('encipher data with the configured phrase', async () => {
    const body = await json(await fetch(s.url('material', '/released_mtls/?subjects=LIFE')));
    expect(body.code).toBe(0);
    const page = JSON.parse(nobleDecipher(body.data, 'custom phrase'));
    expect(page.results.length).toBeGreaterThan(0);
    expect(() => nobleDecipher(body.data, 'tavolk4718')).toThrow();
  });
});
