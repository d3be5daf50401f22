import Box from '@mui/material/Box';
import MenuItem from '@mui/material/MenuItem';
import { useEffect, useRef, useState } from 'react';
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

/** The representation: the viewer's default preset or one type for everything. */
export function StyleOptions({ viewer }: StyleControlProps) {
  const [choice, setChoice] = useState<RepresentationChoice>(DEFAULT_REPRESENTATION);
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
      <Label>渲染模型</Label>
      <Selector id="representation" label="Representation" value={choice} onChange={setChoice}>
        {REPRESENTATIONS.map((item) => (
          <MenuItem key={item.value} value={item.value}>
            {item.label}
          </MenuItem>
        ))}
      </Selector>
    </Box>
  );
}
