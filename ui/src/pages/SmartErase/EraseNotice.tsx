import Alert from '@mui/material/Alert';
import Snackbar from '@mui/material/Snackbar';

/** How long the page's notice stays up; a rejected file's notice stays longer. */
export const NOTICE_MS = 1500;
export const REJECTED_NOTICE_MS = 3000;

export interface NoticeState {
  text: string;
  severity: 'success' | 'error';
  durationMs: number;
  open: boolean;
  /** Changes with every opening, so the same text shown twice restarts the timer. */
  serial: number;
}

export const CLOSED_NOTICE: NoticeState = {
  text: '',
  severity: 'success',
  durationMs: NOTICE_MS,
  open: false,
  serial: 0,
};

/** The page's one notice, bottom centre; a new one replaces the one on screen. */
export function EraseNotice({ notice, onClose }: { notice: NoticeState; onClose: () => void }) {
  return (
    <Snackbar
      key={notice.serial}
      open={notice.open}
      autoHideDuration={notice.durationMs}
      onClose={(_event, reason) => {
        if (reason !== 'clickaway') onClose();
      }}
      anchorOrigin={{ vertical: 'bottom', horizontal: 'center' }}
    >
      <Alert
        id="erase-notice"
        data-notice={notice.severity}
        severity={notice.severity}
        variant="filled"
        sx={{ width: '100%', whiteSpace: 'pre-line', overflowWrap: 'anywhere' }}
      >
        {notice.text}
      </Alert>
    </Snackbar>
  );
}
