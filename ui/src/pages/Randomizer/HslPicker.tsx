import Box from '@mui/material/Box';
import { HslColorPicker, type HslColor } from 'react-colorful';

export interface Hsl {
  hue: number;
  saturation: number;
  lightness: number;
}

const whole = (value: number, max: number): number => {
  const n = Math.round(Number.isFinite(value) ? value : 0);
  return Math.min(max, Math.max(0, n));
};

/** The picker's colour as whole numbers: hue 0-360, saturation and lightness 0-100. */
export function toWholeHsl(color: HslColor): Hsl {
  return { hue: whole(color.h, 360), saturation: whole(color.s, 100), lightness: whole(color.l, 100) };
}

/**
 * A saturation-lightness area over a hue strip, reporting whole numbers.
 * The picker is this page's alone, so react-colorful stays in its chunk.
 */
export function HslPicker({ value, onChange }: { value: Hsl; onChange: (value: Hsl) => void }) {
  return (
    <Box
      id="randomizer-hsl-picker"
      sx={{
        '& .react-colorful': { width: 168, height: 126 },
        '& .react-colorful__saturation': { borderRadius: '4px 4px 0 0' },
        '& .react-colorful__hue': { height: 14, borderRadius: '0 0 4px 4px' },
        '& .react-colorful__pointer': { width: 16, height: 16 },
      }}
    >
      <HslColorPicker
        color={{ h: value.hue, s: value.saturation, l: value.lightness }}
        onChange={(color) => onChange(toWholeHsl(color))}
      />
    </Box>
  );
}
