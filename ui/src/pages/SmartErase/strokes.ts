// The marks of the mask: brush strokes, and closed regions (a rectangle or
// a lasso outline) whose inside is marked whole.

/** One brush stroke in content coordinates: x0, y0, x1, y1, ... */
export interface Stroke {
  points: number[];
  radius: number;
}

/** A closed outline in content coordinates (x0, y0, x1, y1, ...): everything inside it is marked. */
export interface Region {
  polygon: number[];
}

export type Mark = Stroke | Region;

export function isRegion(mark: Mark): mark is Region {
  return 'polygon' in mark;
}

/** How the left button marks: a brush, a dragged rectangle or a lasso outline. */
export type MarkMode = 'brush' | 'rect' | 'lasso';
export const MARK_MODES: readonly MarkMode[] = ['brush', 'rect', 'lasso'];

/** The outline of the rectangle spanned by two corners. */
export function rectangleRegion(ax: number, ay: number, bx: number, by: number): Region {
  return { polygon: [ax, ay, bx, ay, bx, by, ax, by] };
}

/** Twice the outline's signed area; a region of (near) zero area marks nothing. */
export function regionArea(polygon: readonly number[]): number {
  let sum = 0;
  const n = polygon.length / 2;
  for (let i = 0; i < n; i++) {
    const j = (i + 1) % n;
    sum += polygon[2 * i]! * polygon[2 * j + 1]! - polygon[2 * j]! * polygon[2 * i + 1]!;
  }
  return Math.abs(sum) / 2;
}

/** The brush slider: radius 2 to 15 in steps of 2, starting at 10. */
export const BRUSH = { min: 2, max: 15, step: 2, start: 10 } as const;

/** Stroke colour of the mask, on screen and in the exported mask. */
export const STROKE_COLOUR = 'rgba(255, 255, 0, 0.5)';
export const STROKE_RGBA: readonly [number, number, number, number] = [255, 255, 0, 128];
