import Box from '@mui/material/Box';
import Button from '@mui/material/Button';
import Checkbox from '@mui/material/Checkbox';
import Divider from '@mui/material/Divider';
import FormControlLabel from '@mui/material/FormControlLabel';
import Typography from '@mui/material/Typography';
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useAddinLink } from '../../addin/useAddinLink';
import { PAGE_GREETING, parseAddinMessage, toAddinMessage } from '../../addin/wire';
import { ratioHeight } from '../../utils/constants';
import {
  COLUMNS,
  labelOf,
  NO_FLAGS,
  NOTHING_SELECTED,
  nextSelection,
  smartSelectionMessage,
  type Flags,
  type Selection,
} from './selectionModel';

// 6.24 reference pixels times the screen ratio is under 9 px on common
// screens; the hint is kept at a size people can read.
const INSTRUCTION_FONT_SIZE = Math.max(12, 6.24 * ratioHeight);

/**
 * Smart selection (route "/3"): the user ticks the properties that matter and
 * the add-in selects every shape of the slide sharing them with the current
 * selection. The page follows the selection state the add-in reports: an
 * overlay hides the controls until shapes are selected, and "Invert
 * Selection" appears once a smart selection was carried out.
 */
export function SmartSelection() {
  const { t } = useTranslation();
  const [flags, setFlags] = useState<Flags>(NO_FLAGS);
  const [selection, setSelection] = useState<Selection>(NOTHING_SELECTED);
  const link = useAddinLink({
    onMessage: (text) => setSelection((s) => nextSelection(s, parseAddinMessage(text))),
  });

  // The add-in hears this page again after every redraw (queued while the link is down).
  useEffect(() => {
    link.send(PAGE_GREETING);
  });

  const covered = !selection.shapesSelected;

  return (
    <Box
      data-page="SmartSelection"
      data-shapes-selected={String(selection.shapesSelected)}
      data-selection-done={String(selection.selectionDone)}
      sx={{ position: 'relative', height: '100%' }}
    >
      <Box
        inert={covered}
        aria-hidden={covered}
        sx={{
          height: '100%',
          display: 'flex',
          flexDirection: 'column',
          px: 2.5,
          pt: 1.5,
          pb: 2,
          boxSizing: 'border-box',
        }}
      >
        <Typography id="smart-selection-instruction" sx={{ fontSize: INSTRUCTION_FONT_SIZE, color: 'text.secondary' }}>
          {t('请先在幻灯片内选中一个或多个形状。在此勾选一个或多个属性，本页幻灯片内拥有相同属性的形状会被滤出。')}
        </Typography>
        <Box sx={{ display: 'flex', flex: 1, minHeight: 0, mt: 1.5 }}>
          {COLUMNS.map((column, i) => (
            <Box key={column.label} sx={{ display: 'flex', flex: 1 }}>
              {i > 0 && <Divider orientation="vertical" flexItem sx={{ mr: 2 }} />}
              <Box role="group" aria-labelledby={`smart-selection-column-${i}`} sx={{ flex: 1 }}>
                <Typography id={`smart-selection-column-${i}`} sx={{ fontSize: 14, fontWeight: 600, mb: 0.5 }}>
                  {t(column.label)}
                </Typography>
                {column.flags.map((key) => (
                  <FormControlLabel
                    key={key}
                    sx={{ display: 'flex', ml: 0, '& .MuiFormControlLabel-label': { fontSize: 13 } }}
                    control={
                      <Checkbox
                        size="small"
                        name={key}
                        checked={flags[key]}
                        onChange={(_, on) => setFlags((f) => ({ ...f, [key]: on }))}
                        sx={{ p: 0.5 }}
                      />
                    }
                    label={t(labelOf(key))}
                  />
                ))}
              </Box>
            </Box>
          ))}
        </Box>
        <Box sx={{ display: 'flex', gap: 1.5, justifyContent: 'center' }}>
          <Button
            id="smart-selection-select"
            variant="contained"
            disableElevation
            sx={{ textTransform: 'none' }}
            onClick={() => link.send(smartSelectionMessage(flags))}
          >
            {t('Select Shapes with the Same Properties')}
          </Button>
          {selection.selectionDone && (
            <Button
              id="smart-selection-invert"
              variant="outlined"
              sx={{ textTransform: 'none' }}
              onClick={() => link.send(toAddinMessage.invertSelection())}
            >
              {t('Invert Selection')}
            </Button>
          )}
        </Box>
      </Box>
      {covered && (
        <Box
          id="smart-selection-overlay"
          role="status"
          sx={{
            position: 'absolute',
            inset: 0,
            zIndex: 1,
            bgcolor: 'background.paper',
            display: 'flex',
            alignItems: 'center',
            justifyContent: 'center',
          }}
        >
          <Typography sx={{ fontSize: 15, color: 'text.secondary' }}>{t('Please select shapes first.')}</Typography>
        </Box>
      )}
    </Box>
  );
}
