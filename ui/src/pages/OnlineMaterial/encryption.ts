// The text cipher of the material listings: base64 text, AES-128 in ECB mode
// with PKCS#7 padding, the key being the MD5 digest of the key phrase. The
// phrase is configuration and must equal the material service's own.

import { ecb } from '@noble/ciphers/aes.js';
import { md5 } from '@noble/hashes/legacy.js';
import { base64ToBytes, hostConfig } from '../../host';

const keys = new Map<string, Uint8Array>();

function keyOf(phrase: string): Uint8Array {
  let key = keys.get(phrase);
  if (!key) {
    key = md5(new TextEncoder().encode(phrase));
    keys.set(phrase, key);
  }
  return key;
}

/**
 * Deciphers a listing text. Throws on text that is not base64, not whole
 * blocks, badly padded or not UTF-8.
 */
export function decipherText(text: string, phrase: string = hostConfig().materialKeyPhrase): string {
  const bytes = base64ToBytes(text);
  const plain = ecb(keyOf(phrase)).decrypt(bytes);
  return new TextDecoder('utf-8', { fatal: true }).decode(plain);
}
