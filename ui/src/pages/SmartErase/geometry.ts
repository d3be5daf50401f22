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
/** Scale change per pixel of vertical wheel movement. */
export const WHEEL_ZOOM_STEP = 0.003;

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

/**
 * The view after a wheel movement of `deltaY` with the pointer at `at`: the
 * scale changes by 0.003 per pixel of movement (kept within 0.33..3) and the
 * content point under the pointer stays where it is.
 */
export function zoomAt(view: View, at: Point, deltaY: number): View {
  const scale = clamp(view.scale + WHEEL_ZOOM_STEP * deltaY, MIN_SCALE, MAX_SCALE);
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
