import { describe, expect, it } from 'vitest';
import { base64Part, nameStem, pictureDataUrl } from './pictureText';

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
