import Alert from '@mui/material/Alert';
import Snackbar from '@mui/material/Snackbar';
import { useEffect, useState } from 'react';
import { useWindowShown } from '../../notices';

/** How long an account page notice stays up. */
export const NOTICE_DURATION_MS = 2000;

export interface NoticeState {
  text: string;
  /** Changes with every opening, so the same text shown twice restarts the timer. */
  serial: number;
  open: boolean;
}

export const closedNotice: NoticeState = { text: '', serial: 0, open: false };

/**
 * One of the account page's two notices: bottom centre, closes after 2
 * seconds or on its button. Raised behind a hidden window, it waits to be
 * seen; once seen, hiding the window closes it (a sign-in that hides the
 * window ends its "Register successfully!", which must not come back the
 * next time the window is shown).
 */
export function AccountNotice({
  kind,
  notice,
  onClose,
}: {
  kind: 'error' | 'success';
  notice: NoticeState;
  onClose: () => void;
}) {
  // Raised behind a hidden window (a WeChat sign-in that failed), it waits to be seen.
  const shown = useWindowShown();
  // The opening (by its serial) that has been on screen.
  const [seen, setSeen] = useState<number | null>(null);
  useEffect(() => {
    if (notice.open && shown) setSeen(notice.serial);
  }, [notice.open, notice.serial, shown]);
  useEffect(() => {
    if (!shown && notice.open && seen === notice.serial) onClose();
  }, [shown, notice.open, notice.serial, seen, onClose]);
  return (
    <Snackbar
      key={notice.serial}
      open={notice.open && shown}
      autoHideDuration={NOTICE_DURATION_MS}
      onClose={(_event, reason) => {
        if (reason !== 'clickaway') onClose();
      }}
      anchorOrigin={{ vertical: 'bottom', horizontal: 'center' }}
    >
      <Alert
        id={`account-${kind}-notice`}
        data-notice={kind}
        severity={kind}
        variant="filled"
        onClose={onClose}
        sx={{ width: '100%' }}
      >
        {notice.text}
      </Alert>
    </Snackbar>
  );
}
