import Alert from '@mui/material/Alert';
import Snackbar from '@mui/material/Snackbar';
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

/** One of the account page's two notices: bottom centre, closes after 2 seconds or on its button. */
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
