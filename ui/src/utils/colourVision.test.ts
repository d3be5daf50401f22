import { describe, expect, it } from 'vitest';
import {
  checkPalette,
  colourDifference,
  compareSafety,
  labDifference,
  simulate,
  SIMULATION_MATRICES,
  type VisionKind,
} from './colourVision';

const channels = (hex: string) => [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));

describe('simulation (Machado, Oliveira and Fernandes 2009, severity 1.0)', () => {
  // Outputs of the model for these sRGB colours, on the 0-255 scale, as
  // colorspacious 1.1.2 computes them ("sRGB1+CVD", severity 100, clipped to
  // the sRGB gamut): an implementation of the same published matrices that
  // shares no code with ours.
  const reference: [VisionKind, string, [number, number, number]][] = [
    ['protanopia', '#ff0000', [108.79, 95.03, 0]],
    ['protanopia', '#00ff00', [255, 229.35, 0]],
    ['protanopia', '#0000ff', [0, 88.71, 255]],
    ['protanopia', '#e34d59', [115.99, 110.1, 88.41]],
    ['protanopia', '#00a870', [165.54, 154.18, 108.56]],
    ['protanopia', '#ed7b2f', [155.82, 138.34, 35.34]],
    ['deuteranopia', '#ff0000', [163.22, 144.28, 0]],
    ['deuteranopia', '#00ff00', [238.69, 214.01, 58.44]],
    ['deuteranopia', '#0000ff', [0, 61.5, 251.48]],
    ['deuteranopia', '#e34d59', [154.02, 141.83, 85.03]],
    ['deuteranopia', '#00a870', [148.89, 142.12, 115.74]],
    ['deuteranopia', '#0052d9', [0, 84.45, 214.49]],
    ['tritanopia', '#ff0000', [255, 0, 14.89]],
    ['tritanopia', '#00ff00', [0, 247.08, 216.65]],
    ['tritanopia', '#0000ff', [0, 107.2, 149.76]],
    ['tritanopia', '#e34d59', [248.25, 42.44, 82.44]],
    ['tritanopia', '#00a870', [0, 167.38, 153.31]],
    ['tritanopia', '#ed7b2f', [255, 98.01, 107.87]],
  ];

  it.each(reference)('%s sees %s as %j (within 1/255)', (kind, code, expected) => {
    const seen = simulate(code, kind);
    expect(seen).toMatch(/^#[0-9a-f]{6}$/);
    channels(seen as string).forEach((value, i) =>
      expect(Math.abs(value - (expected[i] as number))).toBeLessThanOrEqual(1),
    );
  });

  it('works in linear RGB: a primary comes out as its column of the matrix', () => {
    // Green (0, 1, 0) in linear light gives the middle column; encoding it
    // back to sRGB by hand shows the matrix was not applied to gamma values.
    const encode = (v: number) => {
      const c = Math.min(1, Math.max(0, v));
      return 255 * (c <= 0.0031308 ? 12.92 * c : 1.055 * c ** (1 / 2.4) - 0.055);
    };
    for (const kind of ['protanopia', 'deuteranopia', 'tritanopia'] as const) {
      const column = SIMULATION_MATRICES[kind].map((row) => encode(row[1]));
      channels(simulate('#00ff00', kind) as string).forEach((value, i) =>
        expect(Math.abs(value - (column[i] as number))).toBeLessThanOrEqual(0.5),
      );
    }
  });

  it('leaves greys alone, reads rgb() codes, and refuses what it cannot read', () => {
    for (const kind of ['protanopia', 'deuteranopia', 'tritanopia'] as const) {
      expect(simulate('#808080', kind)).toBe('#808080');
      expect(simulate('rgb(227, 77, 89)', kind)).toBe(simulate('#E34D59', kind));
    }
    expect(simulate('not a colour', 'protanopia')).toBeNull();
    expect(colourDifference('#000000', 'nope')).toBeNull();
  });
});

describe('CIEDE2000', () => {
  // Sharma, Wu and Dalal (2005), "The CIEDE2000 color-difference formula:
  // implementation notes, supplementary test data and mathematical
  // observations", Table 1: L*a*b* of each pair and the published difference.
  const sharma: [number, number, number, number, number, number, number][] = [
    [50.0, 2.6772, -79.7751, 50.0, 0.0, -82.7485, 2.0425],
    [50.0, 3.1571, -77.2803, 50.0, 0.0, -82.7485, 2.8615],
    [50.0, 2.8361, -74.02, 50.0, 0.0, -82.7485, 3.4412],
    [50.0, -1.3802, -84.2814, 50.0, 0.0, -82.7485, 1.0],
    [50.0, -1.1848, -84.8006, 50.0, 0.0, -82.7485, 1.0],
    [50.0, -0.9009, -85.5211, 50.0, 0.0, -82.7485, 1.0],
    [50.0, 0.0, 0.0, 50.0, -1.0, 2.0, 2.3669],
    [50.0, -1.0, 2.0, 50.0, 0.0, 0.0, 2.3669],
    [50.0, 2.49, -0.001, 50.0, -2.49, 0.0009, 7.1792],
    [50.0, 2.49, -0.001, 50.0, -2.49, 0.001, 7.1792],
    [50.0, 2.49, -0.001, 50.0, -2.49, 0.0011, 7.2195],
    [50.0, 2.49, -0.001, 50.0, -2.49, 0.0012, 7.2195],
    [50.0, -0.001, 2.49, 50.0, 0.0009, -2.49, 4.8045],
    [50.0, -0.001, 2.49, 50.0, 0.001, -2.49, 4.8045],
    [50.0, -0.001, 2.49, 50.0, 0.0011, -2.49, 4.7461],
    [50.0, 2.5, 0.0, 50.0, 0.0, -2.5, 4.3065],
    [50.0, 2.5, 0.0, 73.0, 25.0, -18.0, 27.1492],
    [50.0, 2.5, 0.0, 61.0, -5.0, 29.0, 22.8977],
    [50.0, 2.5, 0.0, 56.0, -27.0, -3.0, 31.903],
    [50.0, 2.5, 0.0, 58.0, 24.0, 15.0, 19.4535],
    [50.0, 2.5, 0.0, 50.0, 3.1736, 0.5854, 1.0],
    [50.0, 2.5, 0.0, 50.0, 3.2972, 0.0, 1.0],
    [50.0, 2.5, 0.0, 50.0, 1.8634, 0.5757, 1.0],
    [50.0, 2.5, 0.0, 50.0, 3.2592, 0.335, 1.0],
    [60.2574, -34.0099, 36.2677, 60.4626, -34.1751, 39.4387, 1.2644],
    [63.0109, -31.0961, -5.8663, 62.8187, -29.7946, -4.0864, 1.263],
    [61.2901, 3.7196, -5.3901, 61.4292, 2.248, -4.962, 1.8731],
    [35.0831, -44.1164, 3.7933, 35.0232, -40.0716, 1.5901, 1.8645],
    [22.7233, 20.0904, -46.694, 23.0331, 14.973, -42.5619, 2.0373],
    [36.4612, 47.858, 18.3852, 36.2715, 50.5065, 21.2231, 1.4146],
    [90.8027, -2.0831, 1.441, 91.1528, -1.6435, 0.0447, 1.4441],
    [90.9257, -0.5406, -0.9208, 88.6381, -0.8985, -0.7239, 1.5381],
    [6.7747, -0.2908, -2.4247, 5.8714, -0.0985, -2.2286, 0.6377],
    [2.0776, 0.0795, -1.135, 0.9033, -0.0636, -0.5514, 0.9082],
  ];

  it.each(sharma.map((row, i) => [i + 1, ...row] as const))(
    'pair %i: (%f, %f, %f) and (%f, %f, %f) differ by %f',
    (_pair, l1, a1, b1, l2, a2, b2, expected) => {
      const forward = labDifference({ l: l1, a: a1, b: b1 }, { l: l2, a: a2, b: b2 });
      const backward = labDifference({ l: l2, a: a2, b: b2 }, { l: l1, a: a1, b: b1 });
      expect(forward).toBeCloseTo(expected, 4);
      expect(backward).toBeCloseTo(forward, 10);
    },
  );
});

describe('palette check', () => {
  it.each([
    // [palette, kinds that lose a pair, the pair each of them names]
    ['a red/green pair', ['#d62728', '#2ca02c', '#1f77b4'], { deuteranopia: ['#d62728', '#2ca02c'] }],
    [
      'red, green and orange with blue',
      ['#1f77b4', '#ff7f0e', '#2ca02c', '#d62728'],
      { protanopia: ['#ff7f0e', '#2ca02c'], deuteranopia: ['#2ca02c', '#d62728'] },
    ],
    ['the Okabe-Ito set', ['#E69F00', '#56B4E9', '#009E73', '#F0E442', '#0072B2', '#D55E00', '#CC79A7'], {}],
    // Shades of one blue are close for everyone: not a colour-vision fault.
    ['shades of one hue', ['#D4E3FC', '#A9C7F9', '#7EABF6', '#538FF3', '#0052D9'], {}],
    ['one colour', ['#E34D59'], {}],
    ['no colour', [], {}],
  ] as [string, string[], Partial<Record<VisionKind, [string, string]>>][])('%s', (_what, palette, lost) => {
    const vision = checkPalette(palette);
    expect(vision.failing).toEqual(Object.keys(lost));
    expect(vision.safe).toBe(Object.keys(lost).length === 0);
    for (const check of vision.kinds) {
      const pair = lost[check.kind];
      expect(check.losesPair).toBe(pair !== undefined);
      if (pair) {
        expect(check.closest?.colours).toEqual(pair);
        expect(check.closest?.difference).toBeLessThan(10);
      }
      expect(check.seen).toHaveLength(palette.length);
    }
  });

  it('shows each kind the palette as it sees it, keeping codes it cannot read', () => {
    const vision = checkPalette(['#ff0000', 'oops']);
    expect(vision.kinds.map((k) => k.seen)).toEqual([
      [simulate('#ff0000', 'protanopia'), 'oops'],
      [simulate('#ff0000', 'deuteranopia'), 'oops'],
      [simulate('#ff0000', 'tritanopia'), 'oops'],
    ]);
    expect(vision.kinds.every((k) => k.closest === null)).toBe(true);
  });

  it('orders safest first: fewer kinds failing, then the larger smallest difference', () => {
    const redGreen = checkPalette(['#d62728', '#2ca02c', '#1f77b4']);
    const twoKinds = checkPalette(['#1f77b4', '#ff7f0e', '#2ca02c', '#d62728']);
    const okabe = checkPalette(['#E69F00', '#56B4E9', '#009E73', '#F0E442', '#0072B2']);
    const wide = checkPalette(['#000000', '#ffffff']);
    const sorted = [twoKinds, redGreen, okabe, wide].sort(compareSafety);
    expect(sorted).toEqual([wide, okabe, redGreen, twoKinds]);
    expect(compareSafety(okabe, checkPalette(['#E69F00', '#56B4E9', '#009E73', '#F0E442', '#0072B2']))).toBe(0);
  });
});

describe('the threshold of being told apart, at its boundary', () => {
  // Pairs found on either side of DISTINGUISHABLE (10): the first two differ
  // by about 9.5 and 10.5 for a deuteranope, the last two by about 9.5 and
  // 10.5 for typical colour vision (and far less once simulated).
  it.each([
    ['#c0504d', '#70a546', 'deuteranopia', 9.5, false, ['deuteranopia']],
    ['#c0504d', '#7ca646', 'deuteranopia', 10.5, true, []],
    ['#808040', '#698d40', 'typical', 9.5, true, []],
    ['#808040', '#668f40', 'typical', 10.5, false, ['protanopia', 'deuteranopia']],
  ] as const)('%s and %s (%s ΔE00 about %d): safe %s', (a, b, seenBy, about, safe, failing) => {
    const difference =
      seenBy === 'typical' ? colourDifference(a, b) : colourDifference(simulate(a, seenBy)!, simulate(b, seenBy)!);
    expect(difference).toBeGreaterThan(about - 0.1);
    expect(difference).toBeLessThan(about + 0.1);
    const vision = checkPalette([a, b]);
    expect(vision.safe).toBe(safe);
    expect(vision.failing).toEqual(failing);
  });
});
