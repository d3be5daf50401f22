import { describe, expect, it } from 'vitest';
import {
  alphaBounds,
  figureSize,
  framedCamera,
  marginPixels,
  onBackground,
  parseHexColour,
  type CameraPose,
} from './figure';
import { parseResidueRange } from './styleConstants';

describe('figure sizes', () => {
  it.each([
    ['wide', 1, 960, 540],
    ['wide', 4, 3840, 2160],
    ['standard', 1, 720, 540],
    ['standard', 2, 1440, 1080],
    ['square', 2, 1080, 1080],
    ['square', 4, 2160, 2160],
  ] as const)('%s at %ix is %i x %i', (shape, scale, width, height) => {
    expect(figureSize(shape, scale)).toEqual({ width, height });
  });
});

/** An RGBA picture of `width` x `height` with alpha only inside `box`. */
function picture(width: number, height: number, box: { left: number; top: number; right: number; bottom: number }) {
  const data = new Uint8ClampedArray(width * height * 4);
  for (let y = box.top; y < box.bottom; y++)
    for (let x = box.left; x < box.right; x++) data[(y * width + x) * 4 + 3] = 255;
  return data;
}

describe('framing', () => {
  it('finds the drawn pixels, top row first or as the renderer stores them', () => {
    const box = { left: 3, top: 1, right: 7, bottom: 4 };
    expect(alphaBounds(picture(10, 6, box), 10, 6)).toEqual(box);
    // Stored bottom row first, the same rows are 6 - 4 = 2 to 6 - 1 = 5 from the top.
    expect(alphaBounds(picture(10, 6, box), 10, 6, true)).toEqual({ left: 3, top: 2, right: 7, bottom: 5 });
    expect(alphaBounds(new Uint8ClampedArray(10 * 6 * 4), 10, 6)).toBeNull();
  });

  type V = [number, number, number];
  const dot = (a: V, b: V) => a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
  const minus = (a: V, b: V): V => [a[0] - b[0], a[1] - b[1], a[2] - b[2]];
  const norm = (a: V): V => {
    const l = Math.hypot(...a);
    return [a[0] / l, a[1] / l, a[2] / l];
  };
  const crossed = (a: V, b: V): V => [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]];

  /** A pinhole camera: where a world point lands in a picture of `size`, top row first. */
  function project(pose: CameraPose, size: { width: number; height: number }, point: V): [number, number] {
    const forward = norm(minus(pose.target, pose.position));
    const right = norm(crossed(forward, pose.up));
    const up = crossed(right, forward);
    const rel = minus(point, pose.position);
    const depth = dot(rel, forward);
    const half = depth * Math.tan(pose.fov / 2);
    const perPixel = (2 * half) / size.height;
    return [size.width / 2 + dot(rel, right) / perPixel, size.height / 2 - dot(rel, up) / perPixel];
  }

  /** The world point a probe pixel shows at the depth of the camera's target. */
  function unproject(pose: CameraPose, size: { width: number; height: number }, [x, y]: [number, number]): V {
    const forward = norm(minus(pose.target, pose.position));
    const right = norm(crossed(forward, pose.up));
    const up = crossed(right, forward);
    const depth = Math.hypot(...minus(pose.target, pose.position));
    const perPixel = (2 * depth * Math.tan(pose.fov / 2)) / size.height;
    const dx = (x - size.width / 2) * perPixel;
    const dy = (size.height / 2 - y) * perPixel;
    return [0, 1, 2].map((k) => pose.target[k]! + right[k]! * dx + up[k]! * dy) as V;
  }

  const FRONT: CameraPose = { position: [0, 0, 80], target: [0, 0, 0], up: [0, 1, 0], fov: Math.PI / 4 };
  // From the side, turned: the sideways move must follow the camera's own axes.
  const SIDE: CameraPose = { position: [50, 10, 0], target: [5, 10, 0], up: [0, 0, 1], fov: Math.PI / 3 };

  it.each([
    [
      'a wide shape off centre, seen from the front',
      FRONT,
      { left: 0, top: 10, right: 40, bottom: 20 },
      { width: 80, height: 45 },
      { width: 960, height: 540 },
    ],
    [
      'a tall shape, seen from the side',
      SIDE,
      { left: 60, top: 5, right: 70, bottom: 40 },
      { width: 80, height: 45 },
      { width: 960, height: 540 },
    ],
    [
      'a probe of another size than the square picture',
      FRONT,
      { left: 100, top: 100, right: 200, bottom: 150 },
      { width: 480, height: 480 },
      { width: 2160, height: 2160 },
    ],
  ])('frames %s, centred, at the margin', (_what, pose, bounds, probe, target) => {
    const framed = framedCamera(pose, bounds, probe, target);
    const corners = [
      unproject(pose, probe, [bounds.left, bounds.top]),
      unproject(pose, probe, [bounds.right, bounds.bottom]),
    ].map((p) => project(framed, target, p));
    const [[left, top], [right, bottom]] = corners as [[number, number], [number, number]];
    const margin = marginPixels(target);
    const gaps = [left, target.width - right, top, target.height - bottom];
    expect(Math.min(...gaps)).toBeCloseTo(margin, 6);
    expect(left).toBeCloseTo(target.width - right, 6);
    expect(top).toBeCloseTo(target.height - bottom, 6);
    // It looks the same way, with the same field of view.
    expect(norm(minus(framed.target, framed.position))).toEqual(
      norm(minus(pose.target, pose.position)).map((x) => expect.closeTo(x, 9)),
    );
    expect(framed.fov).toBe(pose.fov);
  });
});

it('lays a picture over a background by its alpha', () => {
  const pixels = { width: 3, height: 1, data: new Uint8ClampedArray([255, 0, 0, 255, 255, 0, 0, 0, 255, 0, 0, 51]) };
  onBackground(pixels, 0x0000ff);
  expect(Array.from(pixels.data)).toEqual([255, 0, 0, 255, 0, 0, 255, 255, 51, 0, 204, 255]);
});

it.each([
  ['#102030', 0x102030],
  [' #FFaa00 ', 0xffaa00],
  ['102030', null],
  ['#12345', null],
])('reads the colour %j as %s', (text, value) => {
  expect(parseHexColour(text)).toBe(value);
});

it.each([
  ['A:25-30', { chain: 'A', from: 25, to: 30 }],
  ['A 25-30', { chain: 'A', from: 25, to: 30 }],
  [' b : 7 ', { chain: 'b', from: 7, to: 7 }],
  ['A:30-25', { chain: 'A', from: 25, to: 30 }],
  ['B:-3-4', { chain: 'B', from: -3, to: 4 }],
  ['A:', null],
  ['A:10-', null],
  ['25-30', null],
  ['', null],
])('reads the residue range %j', (text, range) => {
  expect(parseResidueRange(text)).toEqual(range ? { kind: 'residues', ...range } : null);
});
