import Box from '@mui/material/Box';
import MenuItem from '@mui/material/MenuItem';
import Typography from '@mui/material/Typography';
import { ColorLists } from 'molstar/lib/mol-util/color/lists';
import { useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { ColourVisionBadge } from '../../components/ColourVisionBadge';
import { emit, logError } from '../../host';
import { COLOR_MAP, DEFAULT_COLOR_VALUE, type ColorTheme } from './styleConstants';
import { Label, SCOPE, Selector, type StyleControlProps } from './StyleControl';

/** Chains checked when the caller does not say how many the entry has. */
export const DEFAULT_CHAIN_COUNT = 6;

const hex = (c: number) => '#' + c.toString(16).padStart(6, '0');

/**
 * The colours a categorical theme paints, for the colour-vision badge: the
 * viewer's chain list ("many-distinct") for the first `chains` chains, and
 * for elements the viewer's colours of a protein's nitrogen, oxygen and
 * sulphur beside its carbons, which take the first chain's colour. Other
 * themes are gradients or single colours and get no badge.
 */
export function categoricalColours(theme: string, chains: number): string[] | null {
  const chainColours = ColorLists['many-distinct'].list.map((c) => hex(Array.isArray(c) ? c[0] : c));
  const first = (n: number) => chainColours.slice(0, Math.max(1, Math.min(n, chainColours.length)));
  if (theme === 'chain-id') return first(chains);
  if (theme === 'element-symbol') return [...first(1), '#3050f8', '#ff0d0d', '#ffff30'];
  return null;
}

/** The colour scheme of the first component group. */
export function ColorOptions({ viewer, chains = DEFAULT_CHAIN_COUNT }: StyleControlProps & { chains?: number }) {
  const { t } = useTranslation();
  const [value, setValue] = useState(DEFAULT_COLOR_VALUE);
  const theme = COLOR_MAP.find((i) => i.value === value)?.theme ?? '';
  const badgeColours = useMemo(() => categoricalColours(theme, chains), [theme, chains]);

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
        {t('渲染方案')}
      </Typography>
      <Label>{t('蛋白颜色')}</Label>
      <Selector id="protein-color" label={t('Protein Color')} value={value} onChange={(v) => void choose(v)}>
        {COLOR_MAP.map((item) => (
          <MenuItem key={item.value} value={item.value}>
            {t(item.label)}
          </MenuItem>
        ))}
      </Selector>
      {badgeColours && (
        <Box data-colour-badge sx={{ mt: 0.5 }}>
          <ColourVisionBadge colours={badgeColours} />
        </Box>
      )}
    </Box>
  );
}
