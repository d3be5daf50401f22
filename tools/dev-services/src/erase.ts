// The stand-in "AI" eraser: fills the masked pixels from their surroundings,
// peeling the masked region from its edge inwards and giving each pixel the
// mean colour of its already known neighbours.
import { type Bitmap } from './images.js';

/**
 * Scales the mask to the picture (nearest neighbour) and returns one flag per
 * picture pixel: true where the mask carries any paint (alpha > 0).
 */
export function maskToPicture(mask: Bitmap, width: number, height: number): Uint8Array {
  const out = new Uint8Array(width * height);
  for (let y = 0; y < height; y++) {
    const my = Math.min(mask.height - 1, Math.floor(((y + 0.5) * mask.height) / height));
    for (let x = 0; x < width; x++) {
      const mx = Math.min(mask.width - 1, Math.floor(((x + 0.5) * mask.width) / width));
      if (mask.data[(my * mask.width + mx) * 4 + 3] > 0) out[y * width + x] = 1;
    }
  }
  return out;
}

/** Fills every flagged pixel in place; returns the number of pixels filled. */
export function fillMasked(img: Bitmap, masked: Uint8Array): number {
  const { width, height, data } = img;
  const unknown = masked.slice();
  let remaining = unknown.reduce((n, v) => n + v, 0);
  const total = remaining;
  if (remaining === width * height) {
    // Nothing to learn from: the whole picture was painted. Use mid grey.
    for (let i = 0; i < width * height; i++) data.set([128, 128, 128, 255], i * 4);
    return total;
  }
  while (remaining > 0) {
    const layer: [number, number, number, number, number][] = [];
    for (let y = 0; y < height; y++) {
      for (let x = 0; x < width; x++) {
        const p = y * width + x;
        if (!unknown[p]) continue;
        let r = 0,
          g = 0,
          b = 0,
          a = 0,
          n = 0;
        for (let dy = -1; dy <= 1; dy++) {
          for (let dx = -1; dx <= 1; dx++) {
            const nx = x + dx,
              ny = y + dy;
            if ((dx === 0 && dy === 0) || nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
            const q = ny * width + nx;
            if (unknown[q]) continue;
            r += data[q * 4];
            g += data[q * 4 + 1];
            b += data[q * 4 + 2];
            a += data[q * 4 + 3];
            n++;
          }
        }
        if (n > 0) layer.push([p, r / n, g / n, b / n, a / n]);
      }
    }
    for (const [p, r, g, b, a] of layer) {
      data[p * 4] = Math.round(r);
      data[p * 4 + 1] = Math.round(g);
      data[p * 4 + 2] = Math.round(b);
      data[p * 4 + 3] = Math.round(a);
      unknown[p] = 0;
    }
    remaining -= layer.length;
  }
  return total;
}
