import Box from '@mui/material/Box';
import Checkbox from '@mui/material/Checkbox';
import FormControlLabel from '@mui/material/FormControlLabel';
import MenuItem from '@mui/material/MenuItem';
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { logError } from '../../host';
import { useHostEvent } from '../../hooks/useHostEvent';
import { useLatest } from '../../hooks/useLatest';
import {
  DEFAULT_COLOR_THEME,
  DEFAULT_REPRESENTATION,
  REPRESENTATIONS,
  parseColorTheme,
  type ColorTheme,
  type RepresentationChoice,
} from './styleConstants';
import { Label, SCOPE, Selector, type StyleControlProps } from './StyleControl';

/**
 * The representation: the viewer's default preset, or one type for the
 * polymer with ligands and ions as balls and sticks over it; and whether
 * the water shows.
 */
export function StyleOptions({ viewer }: StyleControlProps) {
  const { t } = useTranslation();
  const [choice, setChoice] = useState<RepresentationChoice>(DEFAULT_REPRESENTATION);
  const [water, setWater] = useState(false);
  const [color, setColor] = useState<ColorTheme>(DEFAULT_COLOR_THEME);
  const colorNow = useLatest(color);
  // Viewer updates run one after another, in the order they were asked for.
  const queue = useRef<Promise<void>>(Promise.resolve());

  useHostEvent('updateColor', (event) => {
    const next = parseColorTheme(event.payload);
    if (next) setColor(next);
    else logError(SCOPE, 'updateColor carried no colour', event.payload);
  });

  useEffect(() => {
    queue.current = queue.current.then(async () => {
      try {
        const painted = colorNow.current;
        await viewer.applyDefaultRepresentation(painted);
        if (choice === DEFAULT_REPRESENTATION) await viewer.applyDefaultRepresentation(painted);
        else await viewer.applyCustomRepresentation(choice, painted);
      } catch (err) {
        logError(SCOPE, `representation ${choice} failed`, err);
      }
    });
  }, [viewer, choice, colorNow]);

  return (
    <Box data-control="representation">
      <Label>{t('渲染模型')}</Label>
      <Selector id="representation" label={t('Representation')} value={choice} onChange={setChoice}>
        {REPRESENTATIONS.map((item) => (
          <MenuItem key={item.value} value={item.value}>
            {t(item.label)}
          </MenuItem>
        ))}
      </Selector>
      <FormControlLabel
        sx={{ mt: 0.5 }}
        control={
          <Checkbox
            size="small"
            checked={water}
            data-control="water"
            onChange={(e) => {
              const shown = e.target.checked;
              setWater(shown);
              queue.current = queue.current.then(() =>
                viewer.setWater(shown).catch((err: unknown) => logError(SCOPE, 'showing the water failed', err)),
              );
            }}
          />
        }
        label={<span style={{ fontSize: 14 }}>{t('Show water')}</span>}
      />
    </Box>
  );
}
