import Alert from '@mui/material/Alert';
import Box from '@mui/material/Box';

export interface PageNotice {
  kind: 'error' | 'success';
  lines: string[];
}

/**
 * The page's own notices at the bottom centre, 30 px above the lower edge.
 * Unlike the shared notices a click elsewhere does not close them: the page
 * decides when each goes.
 */
export function FeedbackNotices({ notices }: { notices: (PageNotice | null)[] }) {
  const shown = notices.filter((n): n is PageNotice => n !== null);
  if (shown.length === 0) return null;
  return (
    <Box
      sx={{
        position: 'fixed',
        bottom: 30,
        left: '50%',
        transform: 'translateX(-50%)',
        zIndex: 1500,
        display: 'flex',
        flexDirection: 'column',
        gap: 1,
        alignItems: 'center',
        width: 'max-content',
        maxWidth: '90vw',
      }}
    >
      {shown.map((notice, i) => (
        <Alert
          key={`${notice.kind}-${i}`}
          variant="filled"
          severity={notice.kind}
          role="alert"
          data-feedback-notice={notice.kind}
          sx={{ whiteSpace: 'pre-line', overflowWrap: 'anywhere' }}
        >
          {notice.lines.join('\n')}
        </Alert>
      ))}
    </Box>
  );
}
