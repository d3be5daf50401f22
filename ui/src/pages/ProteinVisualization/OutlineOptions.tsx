import Box from '@mui/material/Box';
import MenuItem from '@mui/material/MenuItem';
import Slider from '@mui/material/Slider';
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { logError } from '../../host';
import {
  DEFAULT_SHADE,
  NO_BORDER,
  OUTLINE_COLORS,
  SHADES,
  THICKNESS_MAX,
  THICKNESS_MIN,
  colorSetMap,
  outlineSetting,
  type OutlineHue,
  type Shade,
} from './styleConstants';
import { Label, SCOPE, Selector, type StyleControlProps } from './StyleControl';

function Swatch({ color }: { color: string }) {
  return (
    <Box
      component="span"
      aria-hidden
      sx={{ display: 'inline-block', width: 15, height: 15, mr: 1, bgcolor: color, verticalAlign: 'middle' }}
    />
  );
}

/** The outline: colour and shade, or no border; and its thickness. */
export function OutlineOptions({ viewer }: StyleControlProps) {
  const { t } = useTranslation();
  const [hue, setHue] = useState<OutlineHue | typeof NO_BORDER>(NO_BORDER);
  const [shade, setShade] = useState<Shade>(DEFAULT_SHADE);
  const [thickness, setThickness] = useState(THICKNESS_MIN);
  const shadeMarks = [
    { value: 100, label: t('浅色') },
    { value: 900, label: t('深色') },
  ];
  const thicknessMarks = [
    { value: THICKNESS_MIN, label: t('细') },
    { value: THICKNESS_MAX, label: t('粗') },
  ];

  useEffect(() => {
    try {
      viewer.setOutline(outlineSetting(hue, shade, thickness));
    } catch (err) {
      logError(SCOPE, 'outline failed', err);
    }
  }, [viewer, hue, shade, thickness]);

  return (
    <Box data-control="outline">
      <Label>{t('边框颜色')}</Label>
      <Box sx={{ display: 'flex', alignItems: 'center', gap: 2 }}>
        <Box sx={{ flex: 1, minWidth: 0 }}>
          <Selector id="border-color" label={t('Border Color')} value={hue} onChange={setHue}>
            {OUTLINE_COLORS.map((item) => (
              <MenuItem key={item.value} value={item.value}>
                {item.value !== NO_BORDER && <Swatch color={colorSetMap[item.value][shade]} />}
                {t(item.label)}
              </MenuItem>
            ))}
          </Selector>
        </Box>
        {hue !== NO_BORDER && (
          <Slider
            size="small"
            aria-label={t('Border shade')}
            data-slider="shade"
            sx={{ flex: 1, mx: 1.5 }}
            min={SHADES[0]}
            max={SHADES[SHADES.length - 1]}
            step={100}
            marks={shadeMarks}
            value={shade}
            onChange={(_, v) => setShade(v as Shade)}
          />
        )}
      </Box>
      <Label>{t('边框粗细')}</Label>
      {/* Room at both ends for the end labels ("Thin" and "Thick" are wider than "细" and "粗"). */}
      <Box sx={{ px: 2 }}>
        <Slider
          size="small"
          aria-label={t('Border thickness')}
          data-slider="thickness"
          min={THICKNESS_MIN}
          max={THICKNESS_MAX}
          step={1}
          marks={thicknessMarks}
          value={thickness}
          onChange={(_, v) => setThickness(v as number)}
        />
      </Box>
    </Box>
  );
}
