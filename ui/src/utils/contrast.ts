// Colour arithmetic for the swatches: reading a CSS colour code and the WCAG
// contrast ratio of a colour against another, so a user can tell whether
// text in that colour stays readable on a white or a black slide.

export interface Rgb {
  r: number;
  g: number;
  b: number;
}

export const WHITE: Rgb = { r: 255, g: 255, b: 255 };
export const BLACK: Rgb = { r: 0, g: 0, b: 0 };

const HEX = /^#([0-9a-f]{3,4}|[0-9a-f]{6}|[0-9a-f]{8})$/i;
const RGB_FN = /^rgba?\(\s*([^)]*)\)$/i;

function channel(text: string): number | null {
  const t = text.trim();
  if (t === '') return null;
  const percent = t.endsWith('%');
  const n = Number(percent ? t.slice(0, -1) : t);
  if (!Number.isFinite(n)) return null;
  const value = percent ? (n / 100) * 255 : n;
  return Math.round(Math.min(255, Math.max(0, value)));
}

/**
 * Reads "#rgb", "#rgba", "#rrggbb", "#rrggbbaa" and "rgb()/rgba()" codes
 * (alpha is ignored: palettes are opaque colours). Anything else, such as a
 * colour name, gives null.
 */
export function parseColor(code: string): Rgb | null {
  const text = code.trim();
  const hex = HEX.exec(text)?.[1];
  if (hex) {
    const full = hex.length <= 4 ? [...hex].map((c) => c + c).join('') : hex;
    return {
      r: parseInt(full.slice(0, 2), 16),
      g: parseInt(full.slice(2, 4), 16),
      b: parseInt(full.slice(4, 6), 16),
    };
  }
  const fn = RGB_FN.exec(text)?.[1];
  if (fn !== undefined) {
    // "rgb(1, 2, 3)", "rgb(1 2 3)" and "rgb(1 2 3 / 50%)" all name the same channels.
    const parts =
      fn
        .split('/')[0]
        ?.split(/[\s,]+/)
        .filter(Boolean) ?? [];
    if (parts.length < 3 || parts.length > 4) return null;
    const [r, g, b] = parts.slice(0, 3).map(channel);
    if (r == null || g == null || b == null) return null;
    return { r, g, b };
  }
  return null;
}

/** "#RRGGBB" in capitals. */
export function toHex({ r, g, b }: Rgb): string {
  return (
    '#' +
    [r, g, b]
      .map((v) => v.toString(16).padStart(2, '0'))
      .join('')
      .toUpperCase()
  );
}

function linear(value: number): number {
  const c = value / 255;
  return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
}

/** WCAG relative luminance, 0 (black) to 1 (white). */
export function relativeLuminance({ r, g, b }: Rgb): number {
  return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

/** WCAG contrast ratio of two colours, from 1 (equal) to 21 (black on white). */
export function contrastRatio(a: Rgb, b: Rgb): number {
  const la = relativeLuminance(a);
  const lb = relativeLuminance(b);
  return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05);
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
