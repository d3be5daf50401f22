// Sizes and view arithmetic of the drawing canvas. Pure: no DOM, no canvas.

export interface Size {
  width: number;
  height: number;
}

export interface Point {
  x: number;
  y: number;
}

export interface Rect extends Size {
  x: number;
  y: number;
}

/** Zoom and pan of the canvas: content point p shows at p * scale + (x, y). */
export interface View {
  scale: number;
  x: number;
  y: number;
}

/** The long side of the canvas, and its size before any picture is loaded. */
export const CANVAS_SIDE = 560;
export const START_CANVAS: Size = { width: CANVAS_SIDE, height: CANVAS_SIDE };

export const MIN_SCALE = 0.33;
export const MAX_SCALE = 3;
/**
 * Wheel movement (in pixels) that doubles or halves the scale. One notch of
 * a mouse wheel is 100 pixels, about a fifth more or less per notch: seven
 * notches from 1 to 3, whatever the scale is now.
 */
export const WHEEL_PIXELS_PER_DOUBLING = 400;
/** Most wheel movement one event counts: a fast spin or a page-wise wheel still moves one notch at a time. */
export const MAX_WHEEL_STEP = 100;
const LINE_PIXELS = 16;

export const IDENTITY_VIEW: View = { scale: 1, x: 0, y: 0 };

/**
 * The canvas for a picture of natural size w x h: the long side 560, the
 * other rounded up so the picture's proportions are kept.
 */
export function canvasSizeFor(width: number, height: number): Size {
  if (!(width > 0 && height > 0)) return START_CANVAS;
  if (width > height) return { width: CANVAS_SIDE, height: Math.ceil((CANVAS_SIDE * height) / width) };
  return { width: Math.ceil((CANVAS_SIDE * width) / height), height: CANVAS_SIDE };
}

/** Where a picture of `natural` size is drawn when scaled to fit `box`, centred. */
export function fitRect(natural: Size, box: Size): Rect {
  if (!(natural.width > 0 && natural.height > 0)) return { x: 0, y: 0, ...box };
  const scale = Math.min(box.width / natural.width, box.height / natural.height);
  const width = natural.width * scale;
  const height = natural.height * scale;
  return { x: (box.width - width) / 2, y: (box.height - height) / 2, width, height };
}

export function clamp(value: number, min: number, max: number): number {
  return Math.min(max, Math.max(min, value));
}

/** A point on the canvas element (CSS pixels from its top left) in content coordinates. */
export function toContent(view: View, at: Point): Point {
  return { x: (at.x - view.x) / view.scale, y: (at.y - view.y) / view.scale };
}

/** A wheel event's vertical movement in pixels, whatever unit it came in, at most one notch. */
export function wheelPixels(deltaY: number, deltaMode: number, pageHeight: number): number {
  const pixels = deltaMode === 1 ? deltaY * LINE_PIXELS : deltaMode === 2 ? deltaY * pageHeight : deltaY;
  return clamp(pixels, -MAX_WHEEL_STEP, MAX_WHEEL_STEP);
}

/**
 * The view after a wheel movement of `deltaY` pixels with the pointer at
 * `at`: rolling up (negative) zooms in, rolling down zooms out, by the same
 * factor for the same movement (kept within 0.33..3), and the content point
 * under the pointer stays where it is.
 */
export function zoomAt(view: View, at: Point, deltaY: number): View {
  const factor = Math.pow(2, -deltaY / WHEEL_PIXELS_PER_DOUBLING);
  const scale = clamp(view.scale * factor, MIN_SCALE, MAX_SCALE);
  if (scale === view.scale) return view;
  const anchor = toContent(view, at);
  return { scale, x: at.x - anchor.x * scale, y: at.y - anchor.y * scale };
}

/** The view moved by (dx, dy) CSS pixels. */
export function panBy(view: View, dx: number, dy: number): View {
  return { ...view, x: view.x + dx, y: view.y + dy };
}

/** Size of the display copy of a picture: enough detail for the deepest zoom, never more than the picture. */
export function displaySizeFor(natural: Size, canvas: Size, pixelRatio = 1): Size {
  const fit = fitRect(natural, canvas);
  const factor = Math.min(1, (fit.width * MAX_SCALE * pixelRatio) / natural.width);
  return {
    width: Math.max(1, Math.round(natural.width * factor)),
    height: Math.max(1, Math.round(natural.height * factor)),
  };
}
