// Colour scales for data: perceptually uniform sequential scales and
// colour-blind-friendly diverging ones, at 3 to 9 steps. The colours come
// from d3-scale-chromatic (the published viridis family and ColorBrewer
// schemes), never from tables typed here.

import {
  interpolateCividis,
  interpolateMagma,
  interpolateViridis,
  schemeBrBG,
  schemePuOr,
  schemeRdBu,
} from 'd3-scale-chromatic';
import { hexCodes } from './paletteExport';
import { THEME_COLORS } from './paletteList';

export const MIN_STEPS = 3;
export const MAX_STEPS = 9;
/** Steps shown at first. */
export const START_STEPS = 6;

export type ScaleKind = 'sequential' | 'diverging';

export interface DataScale {
  id: string;
  /** String-table key of the scale's name. */
  name: string;
  kind: ScaleKind;
  /** The scale at `steps` steps, first to last, as "#rrggbb". */
  colours: (steps: number) => string[];
}

const sampled =
  (interpolate: (t: number) => string) =>
  (steps: number): string[] =>
    // Some interpolators answer "rgb(...)": every colour leaves here as "#rrggbb".
    hexCodes(Array.from({ length: steps }, (_, i) => interpolate(i / (steps - 1))));

const scheme =
  (schemes: readonly (readonly string[])[]) =>
  (steps: number): string[] => {
    const colours = schemes[steps];
    if (!colours) throw new Error(`no scheme of ${steps} steps`);
    return [...colours];
  };

export const DATA_SCALES: readonly DataScale[] = [
  { id: 'viridis', name: 'Viridis', kind: 'sequential', colours: sampled(interpolateViridis) },
  { id: 'cividis', name: 'Cividis', kind: 'sequential', colours: sampled(interpolateCividis) },
  { id: 'magma', name: 'Magma', kind: 'sequential', colours: sampled(interpolateMagma) },
  { id: 'rdbu', name: 'Red to blue', kind: 'diverging', colours: scheme(schemeRdBu) },
  { id: 'puor', name: 'Purple to orange', kind: 'diverging', colours: scheme(schemePuOr) },
  { id: 'brbg', name: 'Brown to teal', kind: 'diverging', colours: scheme(schemeBrBG) },
];

/** Steps kept within MIN_STEPS..MAX_STEPS. */
export function clampSteps(steps: number): number {
  return Math.min(MAX_STEPS, Math.max(MIN_STEPS, Math.round(steps)));
}

/**
 * The colours a theme insertion of the scale sends: the scale itself while
 * it has at most six steps, else the same scale drawn at six steps (its
 * first six colours would cut it short).
 */
export function scaleThemeColours(scale: DataScale, steps: number): string[] {
  return scale.colours(Math.min(clampSteps(steps), THEME_COLORS));
}
