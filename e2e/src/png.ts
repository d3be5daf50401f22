// Reads the PNG files and bodies the pages produce: their size, and their
// pixels as RGBA (8-bit, non-interlaced grey, grey+alpha, RGB or RGBA).

import { inflateSync } from 'node:zlib';

const SIGNATURE = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

export interface PngHeader {
  width: number;
  height: number;
  bitDepth: number;
  /** 0 grey, 2 RGB, 3 palette, 4 grey+alpha, 6 RGBA. */
  colorType: number;
  interlace: number;
}

export interface DecodedPng {
  width: number;
  height: number;
  /** width * height * 4 bytes, RGBA, row by row. */
  data: Uint8Array;
}

function chunks(file: Buffer): { type: string; data: Buffer }[] {
  if (file.length < 8 || !file.subarray(0, 8).equals(SIGNATURE)) throw new Error('not a PNG file');
  const out: { type: string; data: Buffer }[] = [];
  for (let at = 8; at + 8 <= file.length;) {
    const length = file.readUInt32BE(at);
    out.push({ type: file.toString('latin1', at + 4, at + 8), data: file.subarray(at + 8, at + 8 + length) });
    at += 12 + length;
  }
  return out;
}

export function pngHeader(file: Buffer): PngHeader {
  const ihdr = chunks(file)[0];
  if (!ihdr || ihdr.type !== 'IHDR') throw new Error('PNG without IHDR first');
  return {
    width: ihdr.data.readUInt32BE(0),
    height: ihdr.data.readUInt32BE(4),
    bitDepth: ihdr.data[8] ?? 0,
    colorType: ihdr.data[9] ?? 0,
    interlace: ihdr.data[12] ?? 0,
  };
}

export function pngSize(file: Buffer): { width: number; height: number } {
  const { width, height } = pngHeader(file);
  return { width, height };
}

const CHANNELS: Record<number, number> = { 0: 1, 2: 3, 4: 2, 6: 4 };

function paeth(a: number, b: number, c: number): number {
  const p = a + b - c;
  const pa = Math.abs(p - a);
  const pb = Math.abs(p - b);
  const pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

/** Decodes an 8-bit, non-interlaced PNG into RGBA pixels. */
export function decodePng(file: Buffer): DecodedPng {
  const h = pngHeader(file);
  const channels = CHANNELS[h.colorType];
  if (h.bitDepth !== 8 || h.interlace !== 0 || channels === undefined)
    throw new Error(`unsupported PNG: ${JSON.stringify(h)}`);
  const raw = inflateSync(
    Buffer.concat(
      chunks(file)
        .filter((c) => c.type === 'IDAT')
        .map((c) => c.data),
    ),
  );
  const stride = h.width * channels;
  const rows = new Uint8Array(stride * h.height);
  for (let y = 0; y < h.height; y++) {
    const filter = raw[y * (stride + 1)];
    const src = y * (stride + 1) + 1;
    const row = y * stride;
    for (let x = 0; x < stride; x++) {
      const left = x >= channels ? (rows[row + x - channels] ?? 0) : 0;
      const up = y > 0 ? (rows[row - stride + x] ?? 0) : 0;
      const upLeft = y > 0 && x >= channels ? (rows[row - stride + x - channels] ?? 0) : 0;
      const v = raw[src + x] ?? 0;
      let out: number;
      if (filter === 0) out = v;
      else if (filter === 1) out = v + left;
      else if (filter === 2) out = v + up;
      else if (filter === 3) out = v + ((left + up) >> 1);
      else if (filter === 4) out = v + paeth(left, up, upLeft);
      else throw new Error(`bad PNG filter ${filter} in row ${y}`);
      rows[row + x] = out & 0xff;
    }
  }
  if (channels === 4) return { width: h.width, height: h.height, data: rows };
  const data = new Uint8Array(h.width * h.height * 4);
  for (let p = 0; p < h.width * h.height; p++) {
    const s = p * channels;
    const grey = channels <= 2;
    data[p * 4] = rows[s] ?? 0;
    data[p * 4 + 1] = (grey ? rows[s] : rows[s + 1]) ?? 0;
    data[p * 4 + 2] = (grey ? rows[s] : rows[s + 2]) ?? 0;
    data[p * 4 + 3] = channels === 2 ? (rows[s + 1] ?? 255) : 255;
  }
  return { width: h.width, height: h.height, data };
}
