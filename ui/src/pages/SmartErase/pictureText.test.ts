import { describe, expect, it } from 'vitest';
import { base64Part, nameStem, pictureDataUrl, pictureFormat } from './pictureText';

describe('pictureDataUrl', () => {
  it.each([
    ['/9j/4AAQSkZJRg', 'data:image/jpeg;base64,/9j/4AAQSkZJRg'],
    ['iVBORw0KGgo', 'data:image/png;base64,iVBORw0KGgo'],
    ['R0lGODlh', 'data:image/png;base64,R0lGODlh'],
    ['', 'data:image/png;base64,'],
  ])('%s -> %s', (base64, url) => {
    expect(pictureDataUrl(base64)).toBe(url);
  });
});

describe('base64Part', () => {
  it.each([
    ['data:image/png;base64,iVBOR', 'iVBOR'],
    ['data:image/jpeg;base64,/9j/a,b', '/9j/a,b'],
    ['iVBOR', 'iVBOR'],
  ])('%s -> %s', (url, base64) => {
    expect(base64Part(url)).toBe(base64);
  });
});

describe('nameStem', () => {
  it.each([
    ['figure.png', 'figure'],
    ['cell.wall.final.jpg', 'cell'],
    ['tmp.png', 'tmp'],
    ['noextension', 'noextension'],
    ['细胞图.jpeg', '细胞图'],
  ])('%s -> %s', (name, stem) => {
    expect(nameStem(name)).toBe(stem);
  });
});

describe('pictureFormat', () => {
  it.each([
    [[0xff, 0xd8, 0xff, 0xe0], 'jpeg'],
    [[0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a], 'png'],
    [[0xff], 'png'],
    [[], 'png'],
  ] as const)('%j -> %s', (bytes, format) => {
    expect(pictureFormat(new Uint8Array(bytes))).toBe(format);
  });
});
