// Text cipher of the material listings: AES-128-ECB with PKCS#7 padding,
// key = MD5 of the key phrase, ciphertext as base64 text.
import { createCipheriv, createDecipheriv, createHash } from 'node:crypto';

function keyOf(phrase: string): Buffer {
  return createHash('md5').update(phrase, 'utf8').digest();
}

export function encipherText(plain: string, phrase: string): string {
  const c = createCipheriv('aes-128-ecb', keyOf(phrase), null);
  return Buffer.concat([c.update(plain, 'utf8'), c.final()]).toString('base64');
}

export function decipherText(b64: string, phrase: string): string {
  const d = createDecipheriv('aes-128-ecb', keyOf(phrase), null);
  return Buffer.concat([d.update(Buffer.from(b64, 'base64')), d.final()]).toString('utf8');
}
