import Box from '@mui/material/Box';
import Tooltip from '@mui/material/Tooltip';
import type { SxProps, Theme } from '@mui/material/styles';

export interface FittedTextProps {
  text: string;
  /** Tooltip placement; the tooltip always holds the whole text. */
  placement?: 'top' | 'right' | 'bottom';
  testId?: string;
  sx?: SxProps<Theme>;
}

/**
 * A one-line text that takes the room its box gives it and ends in an
 * ellipsis only when it does not fit: a name is cut by the space there is,
 * never by counting characters. The whole text is the tooltip and stays the
 * element's text, so a screen reader reads all of it.
 */
export function FittedText({ text, placement = 'top', testId, sx }: FittedTextProps) {
  return (
    <Tooltip title={text} placement={placement}>
      <Box
        component="span"
        data-testid={testId}
        data-fitted-text=""
        sx={[
          { display: 'block', minWidth: 0, overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap' },
          ...(Array.isArray(sx) ? sx : [sx]),
        ]}
      >
        {text}
      </Box>
    </Tooltip>
  );
}
