// The slide picture's progress while it is drawn, over the page, with the
// button that stops it.

import Backdrop from '@mui/material/Backdrop';
import Button from '@mui/material/Button';
import LinearProgress from '@mui/material/LinearProgress';
import Paper from '@mui/material/Paper';
import Typography from '@mui/material/Typography';
import { useTranslation } from 'react-i18next';
import type { PictureProgress } from './picture';

/** Whole percent of `progress`, 0 to 100. */
export function percentOf(progress: PictureProgress): number {
  if (progress.total <= 0) return 0;
  return Math.max(0, Math.min(100, Math.floor((100 * progress.done) / progress.total)));
}

export function ExportProgress({ progress, onCancel }: { progress: PictureProgress | null; onCancel: () => void }) {
  const { t } = useTranslation();
  const percent = progress ? percentOf(progress) : 0;
  const label = t('Drawing the picture: {{percent}}%', { percent });
  return (
    <Backdrop open={progress !== null} sx={{ zIndex: (theme) => theme.zIndex.modal + 1 }}>
      {progress && (
        <Paper
          role="dialog"
          aria-labelledby="protein-export-progress"
          onKeyDown={(e) => {
            if (e.key === 'Escape') onCancel();
          }}
          data-export-progress={percent}
          sx={{ p: 2, width: 320, display: 'flex', flexDirection: 'column', gap: 1.5 }}
        >
          <Typography variant="body2" id="protein-export-progress">
            {label}
          </Typography>
          <LinearProgress variant="determinate" value={percent} aria-labelledby="protein-export-progress" />
          {/* Focus on Cancel: Enter, Space or Escape stops the picture from the keyboard. */}
          <Button
            autoFocus
            variant="outlined"
            size="small"
            onClick={onCancel}
            data-action="cancel-export"
            sx={{ alignSelf: 'flex-end' }}
          >
            {t('Cancel')}
          </Button>
        </Paper>
      )}
    </Backdrop>
  );
}
