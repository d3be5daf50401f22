// The mask sent with an erase request, as pixels: every pixel whose centre a
// stroke covers carries the stroke colour, every other pixel is fully
// transparent, and nothing outside the picture's area is painted. Drawn here
// rather than read back from the screen canvas so the mask never depends on
// zoom, pan, the screen's pixel ratio or anti-aliasing. Pure.

import type { Rect, Size } from './geometry';
import { STROKE_RGBA, type Stroke } from './strokes';

/** Paints `strokes` into a new RGBA buffer of `size`, limited to `clip`. */
export function rasterizeMask(strokes: readonly Stroke[], size: Size, clip: Rect): Uint8ClampedArray<ArrayBuffer> {
  const { width, height } = size;
  const rgba = new Uint8ClampedArray(width * height * 4);
  // Pixel columns/rows whose centres lie inside the clip rectangle.
  const minX = Math.max(0, Math.ceil(clip.x - 0.5));
  const maxX = Math.min(width - 1, Math.floor(clip.x + clip.width - 0.5));
  const minY = Math.max(0, Math.ceil(clip.y - 0.5));
  const maxY = Math.min(height - 1, Math.floor(clip.y + clip.height - 0.5));
  if (minX > maxX || minY > maxY) return rgba;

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
        const i = (y * width + x) * 4;
        rgba[i] = STROKE_RGBA[0];
        rgba[i + 1] = STROKE_RGBA[1];
        rgba[i + 2] = STROKE_RGBA[2];
        rgba[i + 3] = STROKE_RGBA[3];
      }
    }
  };

  for (const stroke of strokes) {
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
