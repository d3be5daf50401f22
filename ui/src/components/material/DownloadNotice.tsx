import Alert from '@mui/material/Alert';
import Snackbar from '@mui/material/Snackbar';
import { useRef } from 'react';
import { useTranslation } from 'react-i18next';
import type { DownloadNoticeState, DownloadOutcome } from '../../hooks/useDownloadOutcome';

export interface DownloadNoticeProps {
  state: DownloadNoticeState;
  /** Milliseconds before it closes by itself. */
  autoHideMs: number;
  /** Draw a close button on the notice. */
  closeButton?: boolean;
  /** Text keys per outcome. */
  texts: Record<DownloadOutcome, string>;
}

/** Texts of the online material browser. */
export const MATERIAL_DOWNLOAD_TEXTS: Record<DownloadOutcome, string> = {
  inserted: 'Material is now viewable in your slides.',
  select_slide: 'Please select a slide first.',
  wait_previous: 'Previous download not finished yet, please wait a second.',
};

/**
 * The notice at the bottom centre that reports the add-in's answer to an
 * insertion. It closes by itself, or on a click elsewhere. Its timer runs on
 * while the window has no focus: the user is usually in the slide by then.
 */
export function DownloadNotice({ state, autoHideMs, closeButton = false, texts }: DownloadNoticeProps) {
  const { t } = useTranslation();
  // Keep the text while the notice fades out, after the flags were reset.
  const shown = useRef<DownloadOutcome>(state.outcome);
  if (state.open) shown.current = state.outcome;
  const outcome = shown.current;

  return (
    <Snackbar
      open={state.open}
      autoHideDuration={autoHideMs}
      disableWindowBlurListener
      onClose={() => state.close()}
      anchorOrigin={{ vertical: 'bottom', horizontal: 'center' }}
    >
      <Alert
        role="alert"
        data-download-notice={outcome}
        severity={outcome === 'inserted' ? 'success' : 'warning'}
        variant="filled"
        onClose={closeButton ? () => state.close() : undefined}
        sx={{ width: 400 }}
      >
        {t(texts[outcome])}
      </Alert>
    </Snackbar>
  );
}
