// The mask sent with an erase request, as pixels: every pixel whose centre a
// stroke or a region covers carries the stroke colour, every other pixel is fully
// transparent, and nothing outside the picture's area is painted. Drawn here
// rather than read back from the screen canvas so the mask never depends on
// zoom, pan, the screen's pixel ratio or anti-aliasing. Pure.

import type { Rect, Size } from './geometry';
import { isRegion, STROKE_RGBA, type Mark } from './strokes';

/** Paints `marks` into a new RGBA buffer of `size`, limited to `clip`. */
export function rasterizeMask(marks: readonly Mark[], size: Size, clip: Rect): Uint8ClampedArray<ArrayBuffer> {
  const { width, height } = size;
  const rgba = new Uint8ClampedArray(width * height * 4);
  // Pixel columns/rows whose centres lie inside the clip rectangle.
  const minX = Math.max(0, Math.ceil(clip.x - 0.5));
  const maxX = Math.min(width - 1, Math.floor(clip.x + clip.width - 0.5));
  const minY = Math.max(0, Math.ceil(clip.y - 0.5));
  const maxY = Math.min(height - 1, Math.floor(clip.y + clip.height - 0.5));
  if (minX > maxX || minY > maxY) return rgba;

  const set = (x: number, y: number): void => {
    const i = (y * width + x) * 4;
    rgba[i] = STROKE_RGBA[0];
    rgba[i + 1] = STROKE_RGBA[1];
    rgba[i + 2] = STROKE_RGBA[2];
    rgba[i + 3] = STROKE_RGBA[3];
  };

  // Pixels whose centre lies inside the outline (even-odd rule, left edges
  // in, right edges out), row by row.
  const fill = (polygon: readonly number[]): void => {
    const n = polygon.length / 2;
    if (n < 3) return;
    for (let y = minY; y <= maxY; y++) {
      const cy = y + 0.5;
      const crossings: number[] = [];
      for (let i = 0; i < n; i++) {
        const j = (i + 1) % n;
        const ax = polygon[2 * i]!;
        const ay = polygon[2 * i + 1]!;
        const bx = polygon[2 * j]!;
        const by = polygon[2 * j + 1]!;
        if (ay <= cy === by <= cy) continue;
        crossings.push(ax + ((cy - ay) * (bx - ax)) / (by - ay));
      }
      crossings.sort((a, b) => a - b);
      for (let k = 0; k + 1 < crossings.length; k += 2) {
        const x0 = Math.max(minX, Math.ceil(crossings[k]! - 0.5));
        const x1 = Math.min(maxX, Math.ceil(crossings[k + 1]! - 0.5) - 1);
        for (let x = x0; x <= x1; x++) set(x, y);
      }
    }
  };

  const paint = (ax: number, ay: number, bx: number, by: number, r: number): void => {
    const x0 = Math.max(minX, Math.floor(Math.min(ax, bx) - r));
    const x1 = Math.min(maxX, Math.ceil(Math.max(ax, bx) + r));
    const y0 = Math.max(minY, Math.floor(Math.min(ay, by) - r));
    const y1 = Math.min(maxY, Math.ceil(Math.max(ay, by) + r));
    const dx = bx - ax;
    const dy = by - ay;
    const len2 = dx * dx + dy * dy;
    const r2 = r * r;
    for (let y = y0; y <= y1; y++) {
      const cy = y + 0.5;
      for (let x = x0; x <= x1; x++) {
        const cx = x + 0.5;
        // Distance from the pixel centre to the segment a-b.
        let t = len2 > 0 ? ((cx - ax) * dx + (cy - ay) * dy) / len2 : 0;
        t = t < 0 ? 0 : t > 1 ? 1 : t;
        const ex = ax + t * dx - cx;
        const ey = ay + t * dy - cy;
        if (ex * ex + ey * ey > r2) continue;
        set(x, y);
      }
    }
  };

  for (const mark of marks) {
    if (isRegion(mark)) {
      fill(mark.polygon);
      continue;
    }
    const stroke = mark;
    const p = stroke.points;
    if (p.length < 2) continue;
    if (p.length < 4) {
      paint(p[0]!, p[1]!, p[0]!, p[1]!, stroke.radius);
      continue;
    }
    for (let i = 0; i + 3 < p.length; i += 2) paint(p[i]!, p[i + 1]!, p[i + 2]!, p[i + 3]!, stroke.radius);
  }
  return rgba;
}

/** Whether any pixel of a mask is marked. */
export function anyMarked(rgba: Uint8ClampedArray): boolean {
  for (let i = 3; i < rgba.length; i += 4) if (rgba[i] !== 0) return true;
  return false;
}
