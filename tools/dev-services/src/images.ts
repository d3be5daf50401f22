// Pixel pictures: decoding posted PNG/JPEG data, encoding PNG, and the few
// drawing primitives the material generator needs.
import { PNG } from 'pngjs';
import jpeg from 'jpeg-js';

export interface Bitmap {
  width: number;
  height: number;
  /** RGBA, 4 bytes per pixel, row after row. */
  data: Uint8Array;
}

export const MAX_DECODED_BYTES = 64 * 1024 * 1024;

export function isPng(b: Uint8Array): boolean {
  return b.length > 8 && b[0] === 0x89 && b[1] === 0x50 && b[2] === 0x4e && b[3] === 0x47;
}

export function isJpeg(b: Uint8Array): boolean {
  return b.length > 3 && b[0] === 0xff && b[1] === 0xd8 && b[2] === 0xff;
}

/** Decodes PNG or JPEG bytes; throws on anything else or on a broken picture. */
export function decodeImage(bytes: Buffer): Bitmap {
  if (isPng(bytes)) {
    const png = PNG.sync.read(bytes);
    return { width: png.width, height: png.height, data: new Uint8Array(png.data) };
  }
  if (isJpeg(bytes)) {
    const img = jpeg.decode(bytes, {
      useTArray: true,
      formatAsRGBA: true,
      maxMemoryUsageInMB: MAX_DECODED_BYTES / 1048576,
    });
    return { width: img.width, height: img.height, data: img.data };
  }
  throw new Error('unsupported picture format (PNG or JPEG expected)');
}

export function encodePng(bm: Bitmap): Buffer {
  const png = new PNG({ width: bm.width, height: bm.height });
  png.data = Buffer.from(bm.data.buffer, bm.data.byteOffset, bm.data.byteLength);
  return PNG.sync.write(png);
}

export function blank(width: number, height: number): Bitmap {
  return { width, height, data: new Uint8Array(width * height * 4) };
}

export type Rgba = [number, number, number, number];

export function hexToRgba(hex: string, alpha = 255): Rgba {
  const h = hex.replace('#', '');
  return [parseInt(h.slice(0, 2), 16), parseInt(h.slice(2, 4), 16), parseInt(h.slice(4, 6), 16), alpha];
}

export function rgbToHex(r: number, g: number, b: number): string {
  const c = (v: number) =>
    Math.max(0, Math.min(255, Math.round(v)))
      .toString(16)
      .padStart(2, '0');
  return '#' + c(r) + c(g) + c(b);
}

export function setPixel(bm: Bitmap, x: number, y: number, c: Rgba): void {
  if (x < 0 || y < 0 || x >= bm.width || y >= bm.height) return;
  const i = (y * bm.width + x) * 4;
  bm.data[i] = c[0];
  bm.data[i + 1] = c[1];
  bm.data[i + 2] = c[2];
  bm.data[i + 3] = c[3];
}

export function fillRect(bm: Bitmap, x0: number, y0: number, w: number, h: number, c: Rgba): void {
  for (let y = Math.max(0, Math.floor(y0)); y < Math.min(bm.height, y0 + h); y++) {
    for (let x = Math.max(0, Math.floor(x0)); x < Math.min(bm.width, x0 + w); x++) setPixel(bm, x, y, c);
  }
}

export function fillEllipse(bm: Bitmap, cx: number, cy: number, rx: number, ry: number, c: Rgba): void {
  for (let y = Math.floor(cy - ry); y <= cy + ry; y++) {
    for (let x = Math.floor(cx - rx); x <= cx + rx; x++) {
      const dx = (x + 0.5 - cx) / rx;
      const dy = (y + 0.5 - cy) / ry;
      if (dx * dx + dy * dy <= 1) setPixel(bm, x, y, c);
    }
  }
}

export function fillPolygon(bm: Bitmap, pts: [number, number][], c: Rgba): void {
  const ys = pts.map((p) => p[1]);
  const xs = pts.map((p) => p[0]);
  for (let y = Math.floor(Math.min(...ys)); y <= Math.max(...ys); y++) {
    for (let x = Math.floor(Math.min(...xs)); x <= Math.max(...xs); x++) {
      if (insidePolygon(x + 0.5, y + 0.5, pts)) setPixel(bm, x, y, c);
    }
  }
}

function insidePolygon(x: number, y: number, pts: [number, number][]): boolean {
  let inside = false;
  for (let i = 0, j = pts.length - 1; i < pts.length; j = i++) {
    const [xi, yi] = pts[i];
    const [xj, yj] = pts[j];
    if (yi > y !== yj > y && x < ((xj - xi) * (y - yi)) / (yj - yi) + xi) inside = !inside;
  }
  return inside;
}
