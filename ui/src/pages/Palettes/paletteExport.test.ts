import { describe, expect, it } from 'vitest';
import { cssVariables, gplFile, hexList, slug } from './paletteExport';

describe('palette export', () => {
  it('copies every colour as a hex code, whatever CSS form it came in, dropping what is no colour', () => {
    expect(hexList(['#440154', ' #ABC ', 'rgb(34, 168, 132)', 'red', 'not a colour'])).toBe(
      '#440154, #aabbcc, #22a884, #ff0000',
    );
  });

  it('writes a GIMP palette with aligned R G B columns and the hex as the colour name', () => {
    expect(gplFile('Viridis (3)', ['#440154', '#21918c', '#fde725'])).toBe(
      [
        'GIMP Palette',
        'Name: Viridis (3)',
        'Columns: 3',
        '#',
        ' 68   1  84\t#440154',
        ' 33 145 140\t#21918c',
        '253 231  37\t#fde725',
        '',
      ].join('\n'),
    );
    // A line break in a name cannot end the header early.
    expect(gplFile('two\nlines', ['#000000']).split('\n')[1]).toBe('Name: two lines');
  });

  it('writes CSS custom properties named after the palette', () => {
    expect(cssVariables('Red to blue', ['#ef8a62', '#f7f7f7', '#67a9cf'])).toBe(
      ':root {\n  --red-to-blue-1: #ef8a62;\n  --red-to-blue-2: #f7f7f7;\n  --red-to-blue-3: #67a9cf;\n}\n',
    );
  });

  it.each([
    ['Viridis', 'viridis'],
    ['Ocean Blue 2', 'ocean-blue-2'],
    ['Café crème', 'cafe-creme'],
    ['莫兰迪', 'palette'],
    ['../../etc/passwd', 'etc-passwd'],
  ])('names %s as %s', (name, expected) => {
    expect(slug(name)).toBe(expected);
  });
});
