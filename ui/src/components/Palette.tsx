import Box from '@mui/material/Box';
import { styled } from '@mui/material/styles';
import Tooltip from '@mui/material/Tooltip';
import { Fragment } from 'react';
import { useTranslation } from 'react-i18next';
import { clipboard, logError } from '../host';
import { message } from '../notices';
import { PRIMARY_MAIN } from '../utils/constants';
import { describeContrast, formatRatio } from '../utils/contrast';

/** Drops a swatch draws at most. */
export const MAX_DROPS = 5;
/** Side of one drop: a fixed share of the palette window's 510-pixel width. */
export const DROP_SIZE = 0.0575 * 510;
/** How far each drop reaches over its left neighbour. */
export const DROP_OVERLAP = 16;
/** How long the "Copied!" notice stays. */
export const COPIED_NOTICE_MS = 1000;

function DropInfo({ color }: { color: string }) {
  const { t } = useTranslation();
  const contrast = describeContrast(color);
  if (!contrast) return <span>{color}</span>;
  return (
    <Box component="span" sx={{ display: 'block', lineHeight: 1.5 }}>
      <Box component="span" sx={{ display: 'block', fontWeight: 'bold' }}>
        {contrast.hex}
      </Box>
      <Box component="span" sx={{ display: 'block' }}>
        {t('Contrast with white')} {formatRatio(contrast.onWhite)}
      </Box>
      <Box component="span" sx={{ display: 'block' }}>
        {t('Contrast with black')} {formatRatio(contrast.onBlack)}
      </Box>
    </Box>
  );
}

// One rule for every drop, made once: a grid of palettes draws dozens of them,
// and per-element style props would be worked out again for each on every draw.
const Drop = styled('button')({
  width: DROP_SIZE,
  height: DROP_SIZE,
  flex: 'none',
  position: 'relative',
  padding: 0,
  border: '2px solid #fff',
  borderRadius: '50% 50% 50% 0',
  transform: 'rotate(-45deg)',
  cursor: 'pointer',
  boxShadow: '0 1px 3px rgba(0, 0, 0, 0.25)',
  transition: 'transform 0.15s',
  '& + &': { marginLeft: -DROP_OVERLAP },
  '&:hover, &:focus-visible': { transform: 'rotate(-45deg) scale(1.15)', zIndex: 1 },
  '&:focus-visible': { outline: `2px solid ${PRIMARY_MAIN}`, outlineOffset: 1 },
});

/**
 * A palette as a row of overlapping colour drops (at most the first five).
 * Hovering or focusing a drop shows its hex value and its contrast against
 * white and black; a click copies its code to the clipboard. With `tips`
 * false the drops are drawn without their tooltips (a page drawing many
 * swatches at once adds them right after its first paint).
 */
export function Palette({ colors, tips = true }: { colors: readonly string[]; tips?: boolean }) {
  const { t } = useTranslation();
  const copy = (color: string) => {
    clipboard
      .writeText(color)
      .then(() => message.success(t('Copied!'), COPIED_NOTICE_MS))
      .catch((err: unknown) => logError('palette', `copying ${color} failed`, err));
  };
  return (
    <Box data-palette sx={{ display: 'flex', alignItems: 'center', height: DROP_SIZE * 1.5, pl: 0.5 }}>
      {colors.slice(0, MAX_DROPS).map((color, i) => {
        const drop = (
          <Drop
            type="button"
            data-color={color}
            aria-label={color}
            onClick={() => copy(color)}
            style={{ background: color }}
          />
        );
        return tips ? (
          <Tooltip key={`${i}-${color}`} title={<DropInfo color={color} />} placement="top" arrow>
            {drop}
          </Tooltip>
        ) : (
          <Fragment key={`${i}-${color}`}>{drop}</Fragment>
        );
      })}
    </Box>
  );
}
