import Backdrop from '@mui/material/Backdrop';
import Box from '@mui/material/Box';
import Breadcrumbs from '@mui/material/Breadcrumbs';
import Button from '@mui/material/Button';
import CircularProgress from '@mui/material/CircularProgress';
import Link from '@mui/material/Link';
import Typography from '@mui/material/Typography';
import type { ReactNode } from 'react';
import { useTranslation } from 'react-i18next';

/** The trail above a sub-panel form: a link back to the main view, then where the user is. */
export function ProfileBreadcrumb({ root, onRoot, current }: { root: string; onRoot: () => void; current: string }) {
  const { t } = useTranslation();
  return (
    <Breadcrumbs sx={{ mb: 2, fontSize: 14 }}>
      <Link component="button" type="button" underline="hover" onClick={onRoot} data-breadcrumb="root">
        {t(root)}
      </Link>
      <Typography sx={{ fontSize: 14, color: 'text.primary' }} aria-current="step">
        {t(current)}
      </Typography>
    </Breadcrumbs>
  );
}

/** The buttons under a sub-panel form: the submit button (off while `busy`), then "Cancel". */
export function FormButtons({
  idPrefix,
  submitLabel,
  onCancel,
  busy = false,
}: {
  idPrefix: string;
  submitLabel: string;
  onCancel: () => void;
  busy?: boolean;
}) {
  const { t } = useTranslation();
  return (
    <Box sx={{ display: 'flex', gap: 1.5 }}>
      <Button id={`${idPrefix}-submit`} type="submit" variant="contained" disabled={busy}>
        {t(submitLabel)}
      </Button>
      <Button id={`${idPrefix}-cancel`} type="button" variant="outlined" onClick={onCancel}>
        {t('Cancel')}
      </Button>
    </Box>
  );
}

/** Covers the accounts panel while a flow waits for the service. */
export function WaitingOverlay({ open, children }: { open: boolean; children?: ReactNode }) {
  return (
    <Backdrop
      open={open}
      data-waiting={open ? 'true' : 'false'}
      sx={{ position: 'absolute', zIndex: 2, color: '#fff', flexDirection: 'column', gap: 2 }}
    >
      <CircularProgress color="inherit" />
      {children}
    </Backdrop>
  );
}
