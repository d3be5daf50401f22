// Colour arithmetic for the swatches: reading a CSS colour code and the WCAG
// contrast ratio of a colour against another, so a user can tell whether
// text in that colour stays readable on a white or a black slide. Parsing,
// hex formatting and the WCAG formula are culori's.

import { clampRgb, formatHex, modeLrgb, modeRgb, parse, useMode as registerMode, wcagContrast } from 'culori/fn';

// culori's tree-shakable entry knows only the colour spaces registered here
// (its `useMode` is no React hook); the WCAG luminance converts through lrgb.
registerMode(modeRgb);
registerMode(modeLrgb);

export interface Rgb {
  r: number;
  g: number;
  b: number;
}

export const WHITE: Rgb = { r: 255, g: 255, b: 255 };
export const BLACK: Rgb = { r: 0, g: 0, b: 0 };

// Palettes give hex and rgb() codes; names and other colour spaces are not read.
const READ = /^(#|rgba?\()/i;

/**
 * Reads "#rgb", "#rgba", "#rrggbb", "#rrggbbaa" and "rgb()/rgba()" codes
 * (alpha is ignored: palettes are opaque colours; channels beyond the range
 * are clamped). Anything else, such as a colour name, gives null.
 */
export function parseColor(code: string): Rgb | null {
  const text = code.trim();
  if (!READ.test(text)) return null;
  const parsed = parse(text);
  if (parsed?.mode !== 'rgb') return null;
  const { r, g, b } = clampRgb(parsed);
  return { r: Math.round(r * 255), g: Math.round(g * 255), b: Math.round(b * 255) };
}

const culoriRgb = ({ r, g, b }: Rgb) => ({ mode: 'rgb' as const, r: r / 255, g: g / 255, b: b / 255 });

/** "#RRGGBB" in capitals. */
export function toHex(rgb: Rgb): string {
  return formatHex(culoriRgb(rgb)).toUpperCase();
}

/** WCAG contrast ratio of two colours, from 1 (equal) to 21 (black on white). */
export function contrastRatio(a: Rgb, b: Rgb): number {
  return wcagContrast(culoriRgb(a), culoriRgb(b));
}

/** A ratio as users read it, e.g. "4.54:1" (cut, never rounded up past a threshold). */
export function formatRatio(ratio: number): string {
  return `${(Math.floor(ratio * 100) / 100).toFixed(2)}:1`;
}

export interface ColorContrast {
  hex: string;
  onWhite: number;
  onBlack: number;
}

/** Hex value and contrast against white and black of a colour code, or null when it cannot be read. */
export function describeContrast(code: string): ColorContrast | null {
  const rgb = parseColor(code);
  if (!rgb) return null;
  return { hex: toHex(rgb), onWhite: contrastRatio(rgb, WHITE), onBlack: contrastRatio(rgb, BLACK) };
}
