import Box from '@mui/material/Box';
import MenuItem from '@mui/material/MenuItem';
import Typography from '@mui/material/Typography';
import { useState } from 'react';
import { emit, logError } from '../../host';
import { COLOR_MAP, DEFAULT_COLOR_VALUE, type ColorTheme } from './styleConstants';
import { Label, SCOPE, Selector, type StyleControlProps } from './StyleControl';

/** The colour scheme of the first component group. */
export function ColorOptions({ viewer }: StyleControlProps) {
  const [value, setValue] = useState(DEFAULT_COLOR_VALUE);

  const choose = async (next: string): Promise<void> => {
    const item = COLOR_MAP.find((i) => i.value === next);
    if (!item) return;
    let applied: boolean;
    try {
      applied = await viewer.setColorTheme(item.theme);
    } catch (err) {
      logError(SCOPE, `colour theme ${item.theme} failed`, err);
      return;
    }
    if (!applied) return;
    setValue(item.value);
    const payload: ColorTheme = { color: item.theme, colorParams: {} };
    emit('updateColor', JSON.stringify(payload)).catch((err: unknown) =>
      logError(SCOPE, 'updateColor could not be sent', err),
    );
  };

  return (
    <Box data-control="color">
      <Typography component="h2" sx={{ fontSize: 15, fontWeight: 600 }}>
        渲染方案
      </Typography>
      <Label>蛋白颜色</Label>
      <Selector id="protein-color" label="Protein Color" value={value} onChange={(v) => void choose(v)}>
        {COLOR_MAP.map((item) => (
          <MenuItem key={item.value} value={item.value}>
            {item.label}
          </MenuItem>
        ))}
      </Selector>
    </Box>
  );
}
