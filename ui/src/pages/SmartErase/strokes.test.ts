import { describe, expect, it } from 'vitest';
import { isRegion, rectangleRegion, regionArea } from './strokes';

describe('marks', () => {
  it('spans a rectangle from any two opposite corners', () => {
    for (const [ax, ay, bx, by] of [
      [10, 20, 40, 60],
      [40, 60, 10, 20],
      [40, 20, 10, 60],
    ] as const) {
      const region = rectangleRegion(ax, ay, bx, by);
      expect(isRegion(region)).toBe(true);
      expect(regionArea(region.polygon)).toBe(30 * 40);
    }
  });

  it.each([
    ['a triangle', [0, 0, 10, 0, 0, 10], 50],
    ['the same triangle drawn the other way round', [0, 0, 0, 10, 10, 0], 50],
    ['points on one line', [0, 0, 5, 5, 10, 10], 0],
    ['a click without movement', [3, 3, 3, 3, 3, 3, 3, 3], 0],
  ])('gives %s the area it covers', (_what, polygon, area) => {
    expect(regionArea(polygon)).toBe(area);
  });

  it('tells brush strokes from regions', () => {
    expect(isRegion({ points: [1, 1, 2, 2], radius: 4 })).toBe(false);
  });
});
