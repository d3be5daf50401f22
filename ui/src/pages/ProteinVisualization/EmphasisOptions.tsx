// Emphasis: a chain, a ligand or a residue range of the entry, drawn in its
// own representation and colour over the rest, with a label that can be
// shown or hidden.

import Box from '@mui/material/Box';
import Checkbox from '@mui/material/Checkbox';
import FormControlLabel from '@mui/material/FormControlLabel';
import MenuItem from '@mui/material/MenuItem';
import TextField from '@mui/material/TextField';
import { useEffect, useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { logError } from '../../host';
import {
  NO_BORDER,
  OUTLINE_COLORS,
  REPRESENTATIONS,
  colorSetMap,
  hexToNumber,
  parseResidueRange,
  type Emphasis,
  type EmphasisStyling,
  type EmphasisTarget,
  type OutlineHue,
  type RepresentationType,
} from './styleConstants';
import { Label, SCOPE, Selector } from './StyleControl';

const NOTHING = 'none';
const RANGE = 'range';
const DEFAULT_TYPE: RepresentationType = 'spacefill';
const DEFAULT_HUE: OutlineHue = 'orange';
const HUES = OUTLINE_COLORS.filter((c): c is { value: OutlineHue; label: string } => c.value !== NO_BORDER);
const TYPES = REPRESENTATIONS.filter((r): r is { value: RepresentationType; label: string } => r.value !== 'default');

/** The picked part's value in the list: "chain:A", "ligand:MK1", "range" or "none". */
function targetOf(value: string, range: EmphasisTarget | null): EmphasisTarget | null {
  if (value.startsWith('chain:')) return { kind: 'chain', chain: value.slice(6) };
  if (value.startsWith('ligand:')) return { kind: 'ligand', compId: value.slice(7) };
  if (value === RANGE) return range;
  return null;
}

export function EmphasisOptions({ viewer }: { viewer: EmphasisStyling }) {
  const { t } = useTranslation();
  const contents = useMemo(() => viewer.contents(), [viewer]);
  const [picked, setPicked] = useState(NOTHING);
  const [type, setType] = useState<RepresentationType>(DEFAULT_TYPE);
  const [hue, setHue] = useState<OutlineHue>(DEFAULT_HUE);
  const [label, setLabel] = useState(true);
  const [rangeText, setRangeText] = useState('');
  // The range as last committed (Enter or leaving the field), and whether it picked nothing.
  const [range, setRange] = useState<EmphasisTarget | null>(null);
  const [rangeEmpty, setRangeEmpty] = useState(false);
  const queue = useRef<Promise<void>>(Promise.resolve());

  const target = targetOf(picked, range);
  const key = target ? JSON.stringify(target) : '';
  useEffect(() => {
    const emphasis: Emphasis | null = target
      ? { target, representation: type, color: hexToNumber(colorSetMap[hue][500]), label }
      : null;
    queue.current = queue.current.then(async () => {
      try {
        const drawn = await viewer.setEmphasis(emphasis);
        if (target?.kind === 'residues') setRangeEmpty(!drawn);
      } catch (err) {
        logError(SCOPE, 'emphasis failed', err);
      }
    });
    // `target` is compared by its key.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [viewer, key, type, hue, label]);

  const commitRange = (): void => {
    const parsed = parseResidueRange(rangeText);
    setRangeEmpty(false);
    setRange(parsed);
  };
  const rangeInvalid = picked === RANGE && ((rangeText.trim() !== '' && !parseResidueRange(rangeText)) || rangeEmpty);

  return (
    <Box data-control="emphasis">
      <Label>{t('Emphasis')}</Label>
      <Selector id="emphasis-part" label={t('Part to emphasise')} value={picked} onChange={setPicked}>
        <MenuItem value={NOTHING}>{t('Nothing')}</MenuItem>
        {contents.chains.map((c) => (
          <MenuItem key={`chain:${c.id}`} value={`chain:${c.id}`}>
            {t('Chain {{id}} ({{count}} residues)', { id: c.id, count: c.residues })}
          </MenuItem>
        ))}
        {contents.ligands.map((l) => (
          <MenuItem key={`ligand:${l.id}`} value={`ligand:${l.id}`} title={l.name || undefined}>
            {l.name ? t('Ligand {{id}}: {{name}}', { id: l.id, name: l.name }) : t('Ligand {{id}}', { id: l.id })}
          </MenuItem>
        ))}
        <MenuItem value={RANGE}>{t('Residue range')}</MenuItem>
      </Selector>
      {picked === RANGE && (
        <TextField
          id="emphasis-range"
          size="small"
          fullWidth
          sx={{ mt: 1 }}
          label={t('Residues')}
          placeholder="A:25-30"
          value={rangeText}
          error={rangeInvalid}
          slotProps={{ htmlInput: { 'aria-invalid': rangeInvalid, 'data-control': 'emphasis-range' } }}
          onChange={(e) => setRangeText(e.target.value)}
          onBlur={commitRange}
          onKeyDown={(e) => {
            if (e.key === 'Enter') commitRange();
          }}
          autoComplete="off"
        />
      )}
      {picked !== NOTHING && (
        <>
          <Box sx={{ display: 'flex', gap: 1, mt: 1 }}>
            <Selector id="emphasis-representation" label={t('Its representation')} value={type} onChange={setType}>
              {TYPES.map((item) => (
                <MenuItem key={item.value} value={item.value}>
                  {t(item.label)}
                </MenuItem>
              ))}
            </Selector>
            <Selector id="emphasis-color" label={t('Its colour')} value={hue} onChange={setHue}>
              {HUES.map((item) => (
                <MenuItem key={item.value} value={item.value}>
                  <Box
                    component="span"
                    aria-hidden
                    sx={{
                      display: 'inline-block',
                      width: 15,
                      height: 15,
                      mr: 1,
                      bgcolor: colorSetMap[item.value][500],
                      verticalAlign: 'middle',
                    }}
                  />
                  {t(item.label)}
                </MenuItem>
              ))}
            </Selector>
          </Box>
          <FormControlLabel
            control={
              <Checkbox
                size="small"
                checked={label}
                data-control="emphasis-label"
                onChange={(e) => setLabel(e.target.checked)}
              />
            }
            label={<span style={{ fontSize: 14 }}>{t('Show its label')}</span>}
          />
        </>
      )}
    </Box>
  );
}
