// Reads the PNG files and bodies the pages produce (their size and their
// pixels as RGBA, whatever colour type they were stored in) and writes test
// pictures made on the spot, with pngjs.

import { PNG } from 'pngjs';

export interface DecodedPng {
  width: number;
  height: number;
  /** width * height * 4 bytes, RGBA, row by row. */
  data: Uint8Array;
}

export function decodePng(file: Buffer): DecodedPng {
  const png = PNG.sync.read(file);
  return { width: png.width, height: png.height, data: new Uint8Array(png.data) };
}

export function pngSize(file: Buffer): { width: number; height: number } {
  const { width, height } = PNG.sync.read(file);
  return { width, height };
}

/** Encodes `width * height` RGBA pixels (row by row) as an 8-bit RGBA PNG. */
export function encodePng(width: number, height: number, rgba: Uint8Array): Buffer {
  const png = new PNG({ width, height });
  png.data = Buffer.from(rgba.buffer, rgba.byteOffset, rgba.byteLength);
  return PNG.sync.write(png);
}
