// A whole palette as text to copy or save: a list of hex codes, a GIMP /
// Inkscape palette file (.gpl) or CSS custom properties. Pure.

import { converter, formatHex, modeRgb, parse, useMode as registerMode } from 'culori/fn';

// culori's tree-shakable entry knows only the colour spaces registered here.
registerMode(modeRgb);
const toRgb = converter('rgb');

/** Colour codes as "#rrggbb"; codes that are not colours are left out. */
export function hexCodes(colours: readonly string[]): string[] {
  return colours.flatMap((c) => {
    const parsed = parse(c.trim());
    return parsed ? [formatHex(toRgb(parsed))] : [];
  });
}

/** The list a copy puts on the clipboard: "#440154, #414487, ...". */
export function hexList(colours: readonly string[]): string {
  return hexCodes(colours).join(', ');
}

/** A name as a file name and CSS identifier: lower-case Latin letters, digits and dashes; "palette" when none is left. */
export function slug(name: string): string {
  const s = name
    .normalize('NFKD')
    .replace(/[\u0300-\u036f]/g, '')
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, '-')
    .replace(/^-+|-+$/g, '');
  return s === '' ? 'palette' : s;
}

// A .gpl name line ends at the line: no line breaks inside it.
const oneLine = (text: string) => text.replace(/[\r\n]+/g, ' ').trim();

/** A GIMP / Inkscape palette file: header, then one "R G B<tab>name" line per colour. */
export function gplFile(name: string, colours: readonly string[]): string {
  const hexes = hexCodes(colours);
  const lines = ['GIMP Palette', `Name: ${oneLine(name) || 'Palette'}`, `Columns: ${hexes.length}`, '#'];
  for (const hex of hexes) {
    const [r, g, b] = [1, 3, 5].map((i) =>
      parseInt(hex.slice(i, i + 2), 16)
        .toString()
        .padStart(3, ' '),
    );
    lines.push(`${r} ${g} ${b}\t${hex}`);
  }
  return lines.join('\n') + '\n';
}

/** CSS custom properties on :root, named after the palette: --name-1, --name-2, ... */
export function cssVariables(name: string, colours: readonly string[]): string {
  const prefix = slug(name);
  const lines = hexCodes(colours).map((hex, i) => `  --${prefix}-${i + 1}: ${hex};`);
  return `:root {\n${lines.join('\n')}\n}\n`;
}

export type ExportFormat = 'gpl' | 'css';

export const EXPORT_FORMATS: Record<
  ExportFormat,
  { extension: string; filterName: string; text: (name: string, colours: readonly string[]) => string }
> = {
  gpl: { extension: 'gpl', filterName: 'GIMP palette', text: gplFile },
  css: { extension: 'css', filterName: 'CSS', text: cssVariables },
};
