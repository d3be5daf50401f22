import Button, { type ButtonProps } from '@mui/material/Button';
import { useTranslation } from 'react-i18next';

export interface CodeButtonProps {
  id: string;
  /** Seconds left before another code may be asked for; 0 when ready. */
  seconds: number;
  /** A code request is on its way: the button waits for it. */
  busy?: boolean;
  /** String-table key of the ready label ("Get Code", "Send"). */
  idleLabel: string;
  onClick: () => void;
  sx?: ButtonProps['sx'];
}

/**
 * The button that asks for a verification code: its ready label, then the
 * "left-seconds" countdown while it is disabled. The label is a polite live
 * region, so screen readers hear the countdown start and end.
 */
export function CodeButton({ id, seconds, busy = false, idleLabel, onClick, sx }: CodeButtonProps) {
  const { t } = useTranslation();
  return (
    <Button
      id={id}
      type="button"
      variant="outlined"
      disabled={seconds > 0 || busy}
      onClick={onClick}
      sx={{ whiteSpace: 'nowrap', px: 0.5, ...sx }}
    >
      <span aria-live="polite" aria-atomic="true">
        {seconds > 0 ? t('left-seconds', { s: seconds }) : t(idleLabel)}
      </span>
    </Button>
  );
}
