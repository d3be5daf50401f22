import ErrorIcon from '@mui/icons-material/Error';
import Box from '@mui/material/Box';
import Button from '@mui/material/Button';
import Typography from '@mui/material/Typography';
import { useEffect } from 'react';
import { useTranslation } from 'react-i18next';
import { hostLog } from '../host';
import { PRIMARY_MAIN } from '../utils/constants';
import { LUMORABar } from './LUMORABar';

export interface ErrorPageProps {
  error: unknown;
  /** Draws the routes again. */
  resetErrorBoundary: () => void;
}

function errorMessage(error: unknown): string {
  if (error instanceof Error) return error.message;
  return String(error);
}

/** What a window shows in place of a page that failed. */
export function ErrorPage({ error, resetErrorBoundary }: ErrorPageProps) {
  const { t } = useTranslation();
  useEffect(() => {
    hostLog('error-page', 'Error occurred. Redirect to ErrorPage.');
  }, []);
  return (
    <Box sx={{ bgcolor: '#fff', width: '100%', height: '100%', display: 'flex', flexDirection: 'column' }}>
      <LUMORABar title="lumora - Error Message" noMargin refresh={resetErrorBoundary} />
      <Box
        sx={{ flexGrow: 1, display: 'flex', flexDirection: 'column', alignItems: 'center', justifyContent: 'center' }}
      >
        <ErrorIcon color="error" sx={{ fontSize: 125, height: 125 }} />
        <Typography component="h1" sx={{ fontWeight: 'bold', fontSize: 18 }}>
          {t('Try to check your network.')}
        </Typography>
        <Box
          data-testid="error-details"
          sx={{ maxHeight: 100, overflowY: 'auto', maxWidth: 'calc(100vw - 20px)', wordBreak: 'break-word', my: 1 }}
        >
          {t('Details:')}
          {errorMessage(error)}
        </Box>
        <Button variant="contained" sx={{ bgcolor: PRIMARY_MAIN }} onClick={resetErrorBoundary}>
          {t('Click to refresh')}
        </Button>
      </Box>
    </Box>
  );
}
