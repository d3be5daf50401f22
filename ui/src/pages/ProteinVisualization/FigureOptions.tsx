// The slide picture's shape, size and background.

import Box from '@mui/material/Box';
import Checkbox from '@mui/material/Checkbox';
import FormControlLabel from '@mui/material/FormControlLabel';
import MenuItem from '@mui/material/MenuItem';
import { useTranslation } from 'react-i18next';
import {
  FIGURE_SCALES,
  FIGURE_SHAPES,
  SHAPE_LABEL,
  figureSize,
  hexColour,
  parseHexColour,
  type FigureScale,
  type FigureSettings,
  type FigureShape,
} from './figure';
import { Selector } from './StyleControl';

/** The background a picture gets when the user turns transparency off. */
const FIRST_BACKGROUND = 0xffffff;

export function FigureOptions({
  value,
  onChange,
}: {
  value: FigureSettings;
  onChange: (value: FigureSettings) => void;
}) {
  const { t } = useTranslation();
  const transparent = value.background === null;
  return (
    <Box data-control="figure" sx={{ display: 'flex', flexDirection: 'column', gap: 1, mt: 1 }}>
      <Box sx={{ display: 'flex', gap: 1 }}>
        <Selector
          id="figure-shape"
          label={t('Picture shape')}
          value={value.shape}
          onChange={(shape: FigureShape) => onChange({ ...value, shape })}
        >
          {FIGURE_SHAPES.map((shape) => (
            <MenuItem key={shape} value={shape}>
              {t(SHAPE_LABEL[shape])}
            </MenuItem>
          ))}
        </Selector>
        <Selector
          id="figure-size"
          label={t('Picture size')}
          value={String(value.scale)}
          onChange={(scale: string) => onChange({ ...value, scale: Number(scale) as FigureScale })}
        >
          {FIGURE_SCALES.map((scale) => {
            const { width, height } = figureSize(value.shape, scale);
            return (
              <MenuItem key={scale} value={String(scale)}>
                {t('{{scale}}x ({{width}} × {{height}})', { scale, width, height })}
              </MenuItem>
            );
          })}
        </Selector>
      </Box>
      <Box sx={{ display: 'flex', alignItems: 'center', gap: 1 }}>
        <FormControlLabel
          sx={{ mr: 0 }}
          control={
            <Checkbox
              size="small"
              checked={transparent}
              data-control="transparent"
              onChange={(e) => onChange({ ...value, background: e.target.checked ? null : FIRST_BACKGROUND })}
            />
          }
          label={<span style={{ fontSize: 14 }}>{t('Transparent background')}</span>}
        />
        {!transparent && (
          <input
            type="color"
            aria-label={t('Background colour')}
            data-control="background"
            value={hexColour(value.background ?? FIRST_BACKGROUND)}
            onChange={(e) => {
              const background = parseHexColour(e.target.value);
              if (background !== null) onChange({ ...value, background });
            }}
            style={{ width: 36, height: 28, padding: 0, border: 'none', background: 'none' }}
          />
        )}
      </Box>
    </Box>
  );
}
