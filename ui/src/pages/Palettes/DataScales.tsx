// The data scales view of the palette browser: sequential and diverging
// scales at a chosen number of steps, each with its colour-vision check,
// applied to the presentation like any palette.

import Box from '@mui/material/Box';
import Button from '@mui/material/Button';
import Slider from '@mui/material/Slider';
import Typography from '@mui/material/Typography';
import { useMemo } from 'react';
import { useTranslation } from 'react-i18next';
import { ColourVisionBadge } from '../../components/ColourVisionBadge';
import { checkPalette } from '../../utils/colourVision';
import { DATA_SCALES, MAX_STEPS, MIN_STEPS, scaleThemeColours, type DataScale } from './dataScales';
import { PaletteActions } from './PaletteActions';

const KIND_LABELS = { sequential: 'Sequential', diverging: 'Diverging' } as const;

function ScaleStrip({ colours }: { colours: readonly string[] }) {
  return (
    <Box sx={{ display: 'flex', height: 22, borderRadius: 1, overflow: 'hidden', flex: 1, minWidth: 0 }}>
      {colours.map((c, i) => (
        <Box key={`${i}-${c}`} data-color={c} title={c} sx={{ flex: 1, background: c }} />
      ))}
    </Box>
  );
}

function ScaleRow({ scale, steps, onApply }: { scale: DataScale; steps: number; onApply: (c: string[]) => void }) {
  const { t } = useTranslation();
  const colours = useMemo(() => scale.colours(steps), [scale, steps]);
  const sent = useMemo(() => scaleThemeColours(scale, steps), [scale, steps]);
  const vision = useMemo(() => checkPalette(colours), [colours]);
  const name = t(scale.name);
  return (
    <Box role="listitem" data-scale={scale.id} sx={{ display: 'flex', flexDirection: 'column', gap: 0.5, py: 1 }}>
      <Box sx={{ display: 'flex', alignItems: 'center', gap: 1 }}>
        <Typography sx={{ fontSize: 14, fontWeight: 500 }}>{name}</Typography>
        <Typography variant="caption" color="text.secondary">
          {t(KIND_LABELS[scale.kind])}
        </Typography>
        <Box sx={{ flex: 1 }} />
        <ColourVisionBadge colours={colours} vision={vision} />
      </Box>
      <Box sx={{ display: 'flex', alignItems: 'center', gap: 1 }}>
        <ScaleStrip colours={colours} />
        <Button size="small" variant="outlined" onClick={() => onApply(sent)} sx={{ minWidth: 64, py: 0 }} data-apply>
          {t('Apply')}
        </Button>
        <PaletteActions name={`${name} (${steps})`} colours={colours} />
      </Box>
    </Box>
  );
}

export interface DataScalesProps {
  steps: number;
  onSteps: (steps: number) => void;
  /** Sends a theme insertion of these colours. */
  onApply: (colours: string[]) => void;
}

export function DataScales({ steps, onSteps, onApply }: DataScalesProps) {
  const { t } = useTranslation();
  return (
    <Box data-view="scales" sx={{ flex: 1, minHeight: 0, overflowY: 'auto', pt: 1 }}>
      <Box sx={{ display: 'flex', alignItems: 'center', gap: 2, px: 1 }}>
        <Typography id="scale-steps-label" sx={{ fontSize: 14, flex: 'none' }}>
          {t('Steps')}
        </Typography>
        <Slider
          id="scale-steps"
          aria-labelledby="scale-steps-label"
          value={steps}
          min={MIN_STEPS}
          max={MAX_STEPS}
          step={1}
          marks
          valueLabelDisplay="auto"
          onChange={(_e, v) => onSteps(v as number)}
        />
        <Typography data-steps={steps} sx={{ fontSize: 14, width: 16, flex: 'none' }}>
          {steps}
        </Typography>
      </Box>
      <Typography variant="caption" color="text.secondary" sx={{ display: 'block', px: 1 }}>
        {t('A scale of more than six steps is applied at six, the most a theme holds.')}
      </Typography>
      <Box role="list" aria-label={t('Data scales')} sx={{ px: 1 }}>
        {DATA_SCALES.map((scale) => (
          <ScaleRow key={scale.id} scale={scale} steps={steps} onApply={onApply} />
        ))}
      </Box>
    </Box>
  );
}
