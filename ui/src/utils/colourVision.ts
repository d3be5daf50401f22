// How a palette looks to readers with a dichromatic colour vision, and
// whether its colours stay apart for them. The simulation is the model of
// Machado, Oliveira and Fernandes (2009) at full severity, applied to linear
// RGB; distances are CIEDE2000 differences. Colour spaces and the difference
// formula come from culori.

import {
  converter,
  differenceCiede2000,
  formatHex,
  modeLab65,
  modeLrgb,
  modeRgb,
  modeXyz65,
  parse,
  useMode as registerMode,
  type Lab65,
  type Lrgb,
} from 'culori/fn';

// culori's tree-shakable entry knows only the colour spaces registered here
// (its `useMode` is no React hook).
registerMode(modeRgb);
registerMode(modeLrgb);
registerMode(modeXyz65);
registerMode(modeLab65);

const toLrgb = converter('lrgb');
const toLab = converter('lab65');
const deltaE2000 = differenceCiede2000();

/** The three kinds of dichromatic colour vision. */
export type VisionKind = 'protanopia' | 'deuteranopia' | 'tritanopia';
export const VISION_KINDS: readonly VisionKind[] = ['protanopia', 'deuteranopia', 'tritanopia'];

type Matrix = readonly [
  readonly [number, number, number],
  readonly [number, number, number],
  readonly [number, number, number],
];

/**
 * The model's matrices at severity 1.0, rows giving linear R, G and B. Kept
 * here rather than culori's own dichromacy filters, which apply the model to
 * gamma-encoded sRGB: the model is defined on linear RGB.
 */
export const SIMULATION_MATRICES: Readonly<Record<VisionKind, Matrix>> = {
  protanopia: [
    [0.152286, 1.052583, -0.204868],
    [0.114503, 0.786281, 0.099216],
    [-0.003882, -0.048116, 1.051998],
  ],
  deuteranopia: [
    [0.367322, 0.860646, -0.227968],
    [0.280085, 0.672501, 0.047413],
    [-0.01182, 0.04294, 0.968881],
  ],
  tritanopia: [
    [1.255528, -0.076749, -0.178779],
    [-0.078411, 0.930809, 0.147602],
    [0.004733, 0.691367, 0.3039],
  ],
};

/**
 * Two colours closer than this (CIEDE2000) are taken as one colour in a
 * figure: swatches, chart series and chains side by side. Around 10 is where
 * small marks stop being told apart at a glance.
 */
export const DISTINGUISHABLE = 10;

const clamp = (v: number) => Math.min(1, Math.max(0, v));

function simulateLinear(colour: Lrgb, kind: VisionKind): Lrgb {
  const [r, g, b] = SIMULATION_MATRICES[kind];
  const { r: lr, g: lg, b: lb } = colour;
  return {
    mode: 'lrgb',
    r: clamp(r[0] * lr + r[1] * lg + r[2] * lb),
    g: clamp(g[0] * lr + g[1] * lg + g[2] * lb),
    b: clamp(b[0] * lr + b[1] * lg + b[2] * lb),
  };
}

function readLinear(code: string): Lrgb | null {
  const parsed = parse(code.trim());
  return parsed ? toLrgb(parsed) : null;
}

/** A colour code as a reader of `kind` sees it, as "#rrggbb"; null when the code cannot be read. */
export function simulate(code: string, kind: VisionKind): string | null {
  const linear = readLinear(code);
  return linear ? formatHex(simulateLinear(linear, kind)) : null;
}

/** CIEDE2000 difference of two colour codes; null when either cannot be read. */
export function colourDifference(a: string, b: string): number | null {
  const pa = parse(a.trim());
  const pb = parse(b.trim());
  return pa && pb ? deltaE2000(toLab(pa), toLab(pb)) : null;
}

/** CIEDE2000 difference of two CIELAB (D65) colours. */
export function labDifference(a: Omit<Lab65, 'mode'>, b: Omit<Lab65, 'mode'>): number {
  return deltaE2000({ mode: 'lab65', ...a }, { mode: 'lab65', ...b });
}

/** The two colours of a palette that come closest, by their positions and codes. */
export interface ColourPair {
  first: number;
  second: number;
  colours: [string, string];
  /** CIEDE2000 difference as this reader sees the pair. */
  difference: number;
}

export interface KindCheck {
  kind: VisionKind;
  /** The closest pair as this kind sees the palette (null with fewer than two readable colours). */
  closest: ColourPair | null;
  /** A pair told apart with typical colour vision runs together for this kind. */
  losesPair: boolean;
  /** The palette as this kind sees it, colour by colour (unreadable codes stay as they are). */
  seen: string[];
}

export interface PaletteVision {
  /** Every pair typical vision tells apart stays apart for all three kinds. */
  safe: boolean;
  kinds: KindCheck[];
  /** The kinds that lose a pair, in VISION_KINDS order. */
  failing: VisionKind[];
}

function closestPair(
  codes: readonly string[],
  labs: readonly (Lab65 | null)[],
  apartForAll: boolean[][],
): {
  closest: ColourPair | null;
  lost: boolean;
} {
  let closest: ColourPair | null = null;
  let lostClosest: ColourPair | null = null;
  for (let i = 0; i < labs.length; i++) {
    const a = labs[i];
    if (!a) continue;
    for (let j = i + 1; j < labs.length; j++) {
      const b = labs[j];
      if (!b) continue;
      const difference = deltaE2000(a, b);
      const pair = (): ColourPair => ({
        first: i,
        second: j,
        colours: [codes[i] as string, codes[j] as string],
        difference,
      });
      if (!closest || difference < closest.difference) closest = pair();
      if (
        difference < DISTINGUISHABLE &&
        apartForAll[i]?.[j] &&
        (!lostClosest || difference < lostClosest.difference)
      ) {
        lostClosest = pair();
      }
    }
  }
  // The pair to name is the one this kind loses; without one, the closest.
  return { closest: lostClosest ?? closest, lost: lostClosest !== null };
}

/**
 * Checks a palette for the three kinds of colour vision. A kind loses a pair
 * when two colours that typical vision tells apart (difference at least
 * DISTINGUISHABLE) come closer than that once simulated; colours already
 * alike for everyone (shades of one hue) are not counted against a kind.
 */
export function checkPalette(codes: readonly string[]): PaletteVision {
  const linear = codes.map(readLinear);
  const typical = linear.map((c) => (c ? toLab(c) : null));
  // Only pairs i < j are looked at below.
  const apartForAll = typical.map((a, i) =>
    typical.map((b, j) => j > i && a !== null && b !== null && deltaE2000(a, b) >= DISTINGUISHABLE),
  );
  const kinds = VISION_KINDS.map((kind): KindCheck => {
    const simulated = linear.map((c) => (c ? simulateLinear(c, kind) : null));
    const { closest, lost } = closestPair(
      codes,
      simulated.map((c) => (c ? toLab(c) : null)),
      apartForAll,
    );
    return {
      kind,
      closest,
      losesPair: lost,
      seen: simulated.map((c, i) => (c ? formatHex(c) : (codes[i] as string))),
    };
  });
  const failing = kinds.filter((k) => k.losesPair).map((k) => k.kind);
  return { safe: failing.length === 0, kinds, failing };
}

/** The smallest difference any kind sees between two colours (Infinity with fewer than two). */
export function worstDifference(vision: PaletteVision): number {
  return Math.min(...vision.kinds.map((k) => k.closest?.difference ?? Infinity));
}

/**
 * Safest first: fewer kinds that lose a pair, then the larger smallest
 * difference any kind sees. Equal palettes compare as 0 so a stable sort keeps their order.
 */
export function compareSafety(a: PaletteVision, b: PaletteVision): number {
  if (a.failing.length !== b.failing.length) return a.failing.length - b.failing.length;
  const wa = worstDifference(a);
  const wb = worstDifference(b);
  if (wa === wb) return 0;
  return wb - wa;
}
