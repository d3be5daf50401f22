import Backdrop from '@mui/material/Backdrop';
import CircularProgress from '@mui/material/CircularProgress';
import type { ReactNode } from 'react';

/**
 * The busy overlay of the material pages: drawn over the page below its
 * title strip (`top`), it blocks every click there while `open`.
 */
export function StyledBackdrop({ open, top = 0, children }: { open: boolean; top?: number; children?: ReactNode }) {
  return (
    <Backdrop
      open={open}
      data-testid="busy-overlay"
      aria-busy={open}
      data-open={open}
      sx={{
        position: 'absolute',
        top,
        zIndex: 101,
        color: '#fff',
        flexDirection: 'column',
        gap: 1,
      }}
    >
      <CircularProgress color="inherit" />
      {children}
    </Backdrop>
  );
}
