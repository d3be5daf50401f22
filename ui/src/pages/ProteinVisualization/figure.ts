// The slide picture as a figure: its shape and size, its background, and
// how it is framed on what the viewer shows.

import type { Pixels } from './picture';

/**
 * A 16:9 slide 10 inches wide at 96 pixels per inch; the sizes are whole
 * multiples of it, and four times it is the 3840 x 2160 slide picture.
 */
export const SLIDE_PIXELS = { width: 960, height: 540 } as const;

export const FIGURE_SHAPES = ['wide', 'standard', 'square'] as const;
export type FigureShape = (typeof FIGURE_SHAPES)[number];
export const FIGURE_SCALES = [1, 2, 4] as const;
export type FigureScale = (typeof FIGURE_SCALES)[number];

/** Width over height of each shape; every shape is as high as the slide. */
const SHAPE_RATIO: Record<FigureShape, [number, number]> = {
  wide: [16, 9],
  standard: [4, 3],
  square: [1, 1],
};

/** The string-table key of each shape's name. */
export const SHAPE_LABEL: Record<FigureShape, string> = {
  wide: '16:9 (slide width)',
  standard: '4:3',
  square: 'Square',
};

export interface FigureSettings {
  shape: FigureShape;
  scale: FigureScale;
  /** The background colour as 0xrrggbb; null for a transparent one. */
  background: number | null;
}

/** The slide picture as it always was: 3840 x 2160, transparent. */
export const DEFAULT_FIGURE: FigureSettings = { shape: 'wide', scale: 4, background: null };

export function figureSize(shape: FigureShape, scale: FigureScale): { width: number; height: number } {
  const [w, h] = SHAPE_RATIO[shape];
  const height = SLIDE_PIXELS.height * scale;
  return { width: Math.round((height * w) / h), height };
}

// ---- framing -------------------------------------------------------------------

/** The empty space around what is shown, as a share of the picture's shorter side. */
export const FRAME_MARGIN = 0.05;

/** A box of pixels, top row first; right and bottom are one past the last pixel. */
export interface Bounds {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

/**
 * The box around every pixel with some alpha in RGBA rows of `width`
 * pixels; `bottomFirst` when the rows come as the renderer stores them.
 * Null when nothing is drawn.
 */
export function alphaBounds(
  data: ArrayLike<number>,
  width: number,
  height: number,
  bottomFirst = false,
): Bounds | null {
  let left = width;
  let right = -1;
  let top = height;
  let bottom = -1;
  for (let row = 0; row < height; row++) {
    const y = bottomFirst ? height - 1 - row : row;
    const start = row * width * 4;
    for (let x = 0; x < width; x++) {
      if (data[start + x * 4 + 3] === 0) continue;
      if (x < left) left = x;
      if (x > right) right = x;
      if (y < top) top = y;
      if (y > bottom) bottom = y;
    }
  }
  if (right < 0) return null;
  return { left, top, right: right + 1, bottom: bottom + 1 };
}

/** The margin in pixels of a picture of `size`. */
export function marginPixels(size: { width: number; height: number }): number {
  return Math.round(FRAME_MARGIN * Math.min(size.width, size.height));
}

type Vec = [number, number, number];

/** The camera as framing needs it: where it is, what it looks at, which way is up, its vertical field of view. */
export interface CameraPose {
  position: Vec;
  target: Vec;
  up: Vec;
  fov: number;
}

const sub = (a: Vec, b: Vec): Vec => [a[0] - b[0], a[1] - b[1], a[2] - b[2]];
const add = (a: Vec, b: Vec): Vec => [a[0] + b[0], a[1] + b[1], a[2] + b[2]];
const scale = (a: Vec, k: number): Vec => [a[0] * k, a[1] * k, a[2] * k];
const cross = (a: Vec, b: Vec): Vec => [
  a[1] * b[2] - a[2] * b[1],
  a[2] * b[0] - a[0] * b[2],
  a[0] * b[1] - a[1] * b[0],
];
const length = (a: Vec): number => Math.hypot(a[0], a[1], a[2]);
const unit = (a: Vec): Vec => scale(a, 1 / (length(a) || 1));

/**
 * The camera that frames what `bounds` covers in a probe drawn from `pose`
 * at `probe` in a picture of `target`, centred and filling it up to the
 * margin: moved sideways to centre it and closer (or farther) to size it.
 * Exact for what lies at the depth of the camera's target; a second probe
 * from the new camera corrects for the rest.
 */
export function framedCamera(
  pose: CameraPose,
  bounds: Bounds,
  probe: { width: number; height: number },
  target: { width: number; height: number },
): CameraPose {
  const margin = marginPixels(target);
  const kx = target.width / probe.width;
  const ky = target.height / probe.height;
  const contentW = Math.max(1, (bounds.right - bounds.left) * kx);
  const contentH = Math.max(1, (bounds.bottom - bounds.top) * ky);
  const zoom = Math.min(
    Math.max(1, target.width - 2 * margin) / contentW,
    Math.max(1, target.height - 2 * margin) / contentH,
  );
  const back = sub(pose.position, pose.target);
  const distance = length(back);
  // The height the probe shows at the target's depth, over its pixels.
  const perPixel = (2 * distance * Math.tan(pose.fov / 2)) / probe.height;
  const forward = unit(scale(back, -1));
  const right = unit(cross(forward, pose.up));
  const up = cross(right, forward);
  const dx = (bounds.left + bounds.right) / 2 - probe.width / 2;
  const dy = (bounds.top + bounds.bottom) / 2 - probe.height / 2;
  // Rows count downwards; up is the other way.
  const centre = add(pose.target, add(scale(right, dx * perPixel), scale(up, -dy * perPixel)));
  return { ...pose, target: centre, position: add(centre, scale(back, 1 / zoom)) };
}

/** `pixels` laid over an opaque `background` (0xrrggbb), in place. */
export function onBackground(pixels: Pixels, background: number): Pixels {
  const r = (background >> 16) & 0xff;
  const g = (background >> 8) & 0xff;
  const b = background & 0xff;
  const d = pixels.data;
  for (let i = 0; i < d.length; i += 4) {
    const a = d[i + 3]! / 255;
    d[i] = Math.round(d[i]! * a + r * (1 - a));
    d[i + 1] = Math.round(d[i + 1]! * a + g * (1 - a));
    d[i + 2] = Math.round(d[i + 2]! * a + b * (1 - a));
    d[i + 3] = 255;
  }
  return pixels;
}

/** "#rrggbb" -> 0xrrggbb; null when it is not one. */
export function parseHexColour(text: string): number | null {
  const m = /^#([0-9a-f]{6})$/i.exec(text.trim());
  return m ? parseInt(m[1]!, 16) : null;
}

export function hexColour(value: number): string {
  return '#' + value.toString(16).padStart(6, '0');
}
