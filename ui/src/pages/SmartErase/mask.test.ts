import { describe, expect, it } from 'vitest';
import { anyMarked, rasterizeMask } from './mask';
import { STROKE_RGBA } from './strokes';

const SIZE = { width: 40, height: 30 };
const FULL = { x: 0, y: 0, ...SIZE };

function pixel(rgba: Uint8ClampedArray, x: number, y: number): number[] {
  const i = (y * SIZE.width + x) * 4;
  return Array.from(rgba.slice(i, i + 4));
}

function paintedCount(rgba: Uint8ClampedArray): number {
  let n = 0;
  for (let i = 3; i < rgba.length; i += 4) if (rgba[i] !== 0) n++;
  return n;
}

describe('rasterizeMask', () => {
  it('gives painted pixels the stroke colour and leaves every other pixel fully transparent', () => {
    const rgba = rasterizeMask([{ points: [5, 15, 35, 15], radius: 3 }], SIZE, FULL);
    expect(rgba).toHaveLength(40 * 30 * 4);
    expect(pixel(rgba, 20, 15)).toEqual([...STROKE_RGBA]);
    expect(pixel(rgba, 5, 13)).toEqual([...STROKE_RGBA]); // round cap
    expect(pixel(rgba, 20, 10)).toEqual([0, 0, 0, 0]);
    expect(pixel(rgba, 0, 0)).toEqual([0, 0, 0, 0]);
    for (let i = 0; i < rgba.length; i += 4) {
      const px = Array.from(rgba.slice(i, i + 4));
      expect(px.join() === [0, 0, 0, 0].join() || px.join() === STROKE_RGBA.join()).toBe(true);
    }
    // A 30 x 6 band with round ends: about 30 * 6 + pi * 9 pixels.
    expect(paintedCount(rgba)).toBeGreaterThan(190);
    expect(paintedCount(rgba)).toBeLessThan(230);
  });

  it('keeps overlapping strokes at the one stroke colour', () => {
    const rgba = rasterizeMask(
      [
        { points: [10, 10, 30, 10], radius: 4 },
        { points: [20, 2, 20, 28], radius: 4 },
      ],
      SIZE,
      FULL,
    );
    expect(pixel(rgba, 20, 10)).toEqual([...STROKE_RGBA]);
  });

  it('paints a dot for a single point', () => {
    const rgba = rasterizeMask([{ points: [20, 15], radius: 2 }], SIZE, FULL);
    expect(pixel(rgba, 20, 15)).toEqual([...STROKE_RGBA]);
    expect(paintedCount(rgba)).toBeGreaterThan(8);
    expect(paintedCount(rgba)).toBeLessThan(20);
  });

  it('drops what lies outside the area where the picture is drawn', () => {
    // The picture covers only the middle 20 columns of the canvas.
    const picture = { x: 10, y: 0, width: 20, height: 30 };
    const rgba = rasterizeMask(
      [
        { points: [0, 15, 40, 15], radius: 3 },
        { points: [2, 2, 6, 2], radius: 2 }, // entirely left of the picture
      ],
      SIZE,
      picture,
    );
    expect(pixel(rgba, 9, 15)).toEqual([0, 0, 0, 0]);
    expect(pixel(rgba, 10, 15)).toEqual([...STROKE_RGBA]);
    expect(pixel(rgba, 29, 15)).toEqual([...STROKE_RGBA]);
    expect(pixel(rgba, 30, 15)).toEqual([0, 0, 0, 0]);
    expect(pixel(rgba, 4, 2)).toEqual([0, 0, 0, 0]);
    for (let y = 0; y < SIZE.height; y++) {
      for (const x of [0, 5, 9, 30, 35, 39]) expect(pixel(rgba, x, y)[3]).toBe(0);
    }
  });

  it('paints nothing without strokes, and stays within the canvas for strokes past its edge', () => {
    expect(paintedCount(rasterizeMask([], SIZE, FULL))).toBe(0);
    const rgba = rasterizeMask([{ points: [-50, -50, 100, 100], radius: 5 }], SIZE, FULL);
    expect(rgba).toHaveLength(40 * 30 * 4);
    expect(pixel(rgba, 0, 0)).toEqual([...STROKE_RGBA]);
    expect(pixel(rgba, 29, 29)).toEqual([...STROKE_RGBA]);
  });
});

describe('rasterizeMask with regions', () => {
  // Is the pixel centre inside the polygon? A plain reference, for comparison.
  function inside(polygon: number[], x: number, y: number): boolean {
    let odd = false;
    const n = polygon.length / 2;
    for (let i = 0, j = n - 1; i < n; j = i++) {
      const [xi, yi, xj, yj] = [polygon[2 * i]!, polygon[2 * i + 1]!, polygon[2 * j]!, polygon[2 * j + 1]!];
      if (yi > y !== yj > y && x < ((xj - xi) * (y - yi)) / (yj - yi) + xi) odd = !odd;
    }
    return odd;
  }

  it.each([
    ['a rectangle', [5, 5, 25, 5, 25, 20, 5, 20]],
    ['a lasso triangle', [2, 2, 38, 8, 10, 27]],
    ['a concave lasso', [2, 2, 38, 2, 20, 14, 38, 27, 2, 27]],
    ['a lasso crossing itself', [2, 2, 38, 27, 38, 2, 2, 27]],
  ])('marks exactly the pixels whose centre lies inside %s', (_what, polygon) => {
    const rgba = rasterizeMask([{ polygon }], SIZE, FULL);
    for (let y = 0; y < SIZE.height; y++) {
      for (let x = 0; x < SIZE.width; x++) {
        expect(pixel(rgba, x, y)[3], `pixel ${x}, ${y}`).toBe(inside(polygon, x + 0.5, y + 0.5) ? STROKE_RGBA[3] : 0);
      }
    }
  });

  it('leaves out the part of a region outside the picture, and marks nothing for a flat one', () => {
    const rgba = rasterizeMask([{ polygon: [0, 0, 40, 0, 40, 30, 0, 30] }], SIZE, {
      x: 10,
      y: 0,
      width: 20,
      height: 30,
    });
    expect(paintedCount(rgba)).toBe(20 * 30);
    expect(pixel(rgba, 9, 10)[3]).toBe(0);
    expect(anyMarked(rgba)).toBe(true);
    expect(anyMarked(rasterizeMask([{ polygon: [3, 3, 20, 20, 30, 30] }], SIZE, FULL))).toBe(false);
  });
});
