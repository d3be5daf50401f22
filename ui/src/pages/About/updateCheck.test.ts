import { describe, expect, it } from 'vitest';
import { isOtherVersion, manifestVersion, vendorHome } from './updateCheck';

describe('update check', () => {
  it.each([
    // manifest reply, version read, an update?
    [{ version: 'v1.3.2' }, '1.3.2', false],
    [{ version: 'v1.3.3' }, '1.3.3', true],
    [{ version: 'v1.3.1' }, '1.3.1', true],
    [{ version: 'v1.3.2 ' }, '1.3.2 ', true],
    [{ version: 'V1.3.2' }, '1.3.2', false],
    [{ version: '1.3.2' }, '.3.2', true],
    [{ version: 'v' }, '', true],
  ])('%j reads as %j; update: %s', (reply, version, update) => {
    expect(manifestVersion(reply)).toBe(version);
    expect(isOtherVersion(version as string)).toBe(update);
  });

  it.each([[null], ['v1.3.2'], [{}], [{ version: 132 }], [{ version: '' }], [[{ version: 'v1.3.2' }]]])(
    'finds no version in %j',
    (reply) => {
      expect(manifestVersion(reply)).toBeNull();
    },
  );

  it.each([
    ['http://127.0.0.1:18080/site/static/lumora-version.json', 'http://127.0.0.1:18080/site/'],
    ['https://www.example.com/static/lumora-version.json', 'https://www.example.com/'],
    ['https://cdn.example.com/manifests/latest.json', 'https://cdn.example.com/'],
  ])('the home page of %s is %s', (manifest, home) => {
    expect(vendorHome(manifest)).toBe(home);
  });
});
