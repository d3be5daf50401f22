import { describe, expect, it } from 'vitest';
import { derivePassword, pbkdf2Sha1Hex } from './passwordHash';

describe('pbkdf2Sha1Hex', () => {
  // RFC 6070 test vectors for PBKDF2-HMAC-SHA1.
  it.each([
    ['password', 'salt', 1, 20, '0c60c80f961f0e71f3a9b524af6012062fe037a6'],
    ['password', 'salt', 2, 20, 'ea6c014dc72d6f8ccd1ed92ace1d41f0d8de8957'],
    ['password', 'salt', 4096, 20, '4b007901b765489abead49d926f721d065a429c1'],
    [
      'passwordPASSWORDpassword',
      'saltSALTsaltSALTsaltSALTsaltSALTsalt',
      4096,
      25,
      '3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038',
    ],
    ['pass\0word', 'sa\0lt', 4096, 16, '56fa6aa75548099dcc37d7f03425e0c3'],
  ])('RFC 6070: %j / %j, %i rounds, %i bytes', async (password, salt, rounds, length, hex) => {
    expect(await pbkdf2Sha1Hex(password, salt, rounds, length)).toBe(hex);
  });
});

describe('derivePassword', () => {
  // Reference values computed independently with Node's crypto:
  // pbkdf2Sync(Buffer.from(p, 'utf8'), Buffer.from('R7KQ3ZT8PWD2MXV4N', 'utf8'), 12000, 64, 'sha1').toString('hex')
  it.each([
    [
      'lumora2024',
      '3ad07d1194ca2902fadb7fbdee03ad1f6eb5f7a4042d167270bf5bcb6d494855eee316335a6349c313547daff47d9926a7c1afb549fb754a161cf21dc3d93461',
    ],
    [
      'Pässwörd1',
      'a6df87e51030eba16612ffae72d672789e361ceddb0e0ae2728cf25f111252af1cfb019516d4cae36e00a3854e9323fabb8740ebf877d3e719e7fc10fbf854b9',
    ],
  ])('derives %j with the account salt, 12000 rounds, 64 bytes, lower-case hex', async (plain, hex) => {
    const derived = await derivePassword(plain);
    expect(derived).toMatch(/^[0-9a-f]{128}$/);
    expect(derived).toBe(hex);
  });
});
