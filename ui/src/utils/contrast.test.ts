import { describe, expect, it } from 'vitest';
import { BLACK, contrastRatio, describeContrast, formatRatio, parseColor, WHITE } from './contrast';

describe('parseColor', () => {
  it.each([
    ['#0052D9', { r: 0, g: 82, b: 217 }],
    ['#0052d9', { r: 0, g: 82, b: 217 }],
    ['  #fff ', { r: 255, g: 255, b: 255 }],
    ['#f008', { r: 255, g: 0, b: 0 }],
    ['#00A87080', { r: 0, g: 168, b: 112 }],
    ['rgb(0, 82, 217)', { r: 0, g: 82, b: 217 }],
    ['rgba(0,82,217,0.5)', { r: 0, g: 82, b: 217 }],
    ['rgb(0 82 217 / 50%)', { r: 0, g: 82, b: 217 }],
    ['rgb(100%, 0%, 50%)', { r: 255, g: 0, b: 128 }],
    ['rgb(300, -5, 12)', { r: 255, g: 0, b: 12 }],
  ])('reads %s', (code, rgb) => {
    expect(parseColor(code)).toEqual(rgb);
  });

  it.each(['red', '', '#12', '#12345', '#ggg', 'rgb(1, 2)', 'rgb(a, b, c)', 'hsl(0 0% 0%)', '0052D9'])(
    'gives null for %j',
    (code) => {
      expect(parseColor(code)).toBeNull();
    },
  );
});

describe('contrast', () => {
  it.each([
    // [colour, ratio against white, ratio against black] (WCAG reference values)
    ['#000000', '21.00:1', '1.00:1'],
    ['#FFFFFF', '1.00:1', '21.00:1'],
    ['#767676', '4.54:1', '4.62:1'],
    ['#777777', '4.47:1', '4.68:1'],
    ['#0052D9', '6.54:1', '3.20:1'],
  ])('%s: %s on white, %s on black', (code, onWhite, onBlack) => {
    const c = describeContrast(code);
    expect(c && formatRatio(c.onWhite)).toBe(onWhite);
    expect(c && formatRatio(c.onBlack)).toBe(onBlack);
  });

  it('is symmetric, and the two ratios of a colour multiply to at most 21', () => {
    const c = parseColor('#E34D59');
    if (!c) throw new Error('unreadable');
    expect(contrastRatio(c, WHITE)).toBeCloseTo(contrastRatio(WHITE, c), 12);
    expect(contrastRatio(c, WHITE) * contrastRatio(c, BLACK)).toBeLessThanOrEqual(21.0000001);
  });

  it('never rounds a ratio up past the 4.5 threshold', () => {
    expect(formatRatio(4.4999)).toBe('4.49:1');
  });

  it('shows the hex value in capitals, or nothing for a code it cannot read', () => {
    expect(describeContrast('rgb(0, 82, 217)')?.hex).toBe('#0052D9');
    expect(describeContrast('#abc')?.hex).toBe('#AABBCC');
    expect(describeContrast('teal')).toBeNull();
  });
});
