// Derivation of the password text the account service expects. Only the
// derived text ever leaves the page; neither it nor the typed password is
// logged.

import { sha1 } from '@noble/hashes/legacy.js';
import { pbkdf2Async } from '@noble/hashes/pbkdf2.js';
import { bytesToHex, utf8ToBytes } from '@noble/hashes/utils.js';
import { Encryption } from './constants';

/** Bytes of derived key; written as twice as many hexadecimal digits. */
export const DERIVED_LENGTH = 64;

/** PBKDF2-HMAC-SHA1 over the UTF-8 bytes of both texts, as lower-case hex. */
export async function pbkdf2Sha1Hex(
  password: string,
  salt: string,
  iterations: number,
  length: number,
): Promise<string> {
  // The async variant yields to the UI thread now and then, so the page
  // keeps drawing while the 12000 rounds run.
  const key = await pbkdf2Async(sha1, utf8ToBytes(password), utf8ToBytes(salt), { c: iterations, dkLen: length });
  return bytesToHex(key);
}

/** The text sent (and saved) in place of the typed password. */
export function derivePassword(plain: string): Promise<string> {
  return pbkdf2Sha1Hex(plain, Encryption.SALT, Encryption.ITER_TIMES, DERIVED_LENGTH);
}
