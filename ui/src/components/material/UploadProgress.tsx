import Box from '@mui/material/Box';
import Button from '@mui/material/Button';
import LinearProgress from '@mui/material/LinearProgress';
import Typography from '@mui/material/Typography';
import { useTranslation } from 'react-i18next';
import type { TransferProgress } from '../../host';

const MB = 1024 * 1024;

/** "sent / total MB" with two decimals; the total is left out while unknown. */
export function progressText(progress: TransferProgress | null): string {
  if (!progress) return '';
  const sent = (progress.sent / MB).toFixed(2);
  return progress.total > 0 ? `${sent} / ${(progress.total / MB).toFixed(2)} MB` : `${sent} MB`;
}

/** How far an upload got, with the button that cancels it. */
export function UploadProgress({
  progress,
  onCancel,
  color = 'inherit',
}: {
  progress: TransferProgress | null;
  onCancel: () => void;
  color?: string;
}) {
  const { t } = useTranslation();
  const known = progress !== null && progress.total > 0;
  return (
    <Box sx={{ width: 240, display: 'flex', flexDirection: 'column', alignItems: 'center', gap: 1, color }}>
      <LinearProgress
        variant={known ? 'determinate' : 'indeterminate'}
        value={known ? (100 * progress.sent) / progress.total : undefined}
        aria-label={t('Upload')}
        sx={{ width: '100%' }}
        data-testid="upload-progress"
      />
      <Typography sx={{ fontSize: 12 }} data-testid="upload-progress-text">
        {progressText(progress)}
      </Typography>
      <Button size="small" variant="outlined" color="inherit" onClick={onCancel} data-testid="upload-cancel">
        {t('Cancel')}
      </Button>
    </Box>
  );
}
