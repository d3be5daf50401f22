import { describe, expect, it } from 'vitest';
import { alphaBounds, figureSize, framedView, marginPixels, onBackground, parseHexColour } from './figure';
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

  it.each([
    // A wide shape off centre in a wide picture: it fills the width up to the margin.
    [
      { left: 0, top: 10, right: 40, bottom: 20 },
      { width: 80, height: 45 },
      { width: 960, height: 540 },
    ],
    // A tall shape in a wide picture: it fills the height up to the margin.
    [
      { left: 60, top: 5, right: 70, bottom: 40 },
      { width: 80, height: 45 },
      { width: 960, height: 540 },
    ],
    // A probe of another size than the picture.
    [
      { left: 100, top: 100, right: 200, bottom: 150 },
      { width: 480, height: 480 },
      { width: 2160, height: 2160 },
    ],
  ])('puts %j of a %j probe in a %j picture, centred, at the margin', (bounds, probe, target) => {
    const view = framedView(bounds, probe, target);
    // Where the probe's box lands in the picture.
    const sx = view.fullWidth / probe.width;
    const sy = view.fullHeight / probe.height;
    const left = bounds.left * sx - view.offsetX;
    const right = bounds.right * sx - view.offsetX;
    const top = bounds.top * sy - view.offsetY;
    const bottom = bounds.bottom * sy - view.offsetY;
    const margin = marginPixels(target);
    const gaps = [left, target.width - right, top, target.height - bottom];
    expect(Math.min(...gaps)).toBeCloseTo(margin, 6);
    expect(left).toBeCloseTo(target.width - right, 6);
    expect(top).toBeCloseTo(target.height - bottom, 6);
    // The view keeps the picture's shape.
    expect(view.fullWidth / view.fullHeight).toBeCloseTo(target.width / target.height, 6);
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
