// Pictures for the palette flows.

import { encodePng } from './png.js';

/** A PNG split into vertical bands of the given colours ("#rrggbb"). */
export function bandedPng(width: number, height: number, colours: string[]): Buffer {
  const rgb = colours.map((c) => [1, 3, 5].map((i) => parseInt(c.slice(i, i + 2), 16)));
  const row = new Uint8Array(width * 4);
  for (let x = 0; x < width; x++) {
    const band = rgb[Math.min(rgb.length - 1, Math.floor((x * rgb.length) / width))] as number[];
    row.set([...band, 255], x * 4);
  }
  const rgba = new Uint8Array(row.length * height);
  for (let y = 0; y < height; y++) rgba.set(row, y * row.length);
  return encodePng(width, height, rgba);
}
