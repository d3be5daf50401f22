import Backdrop from '@mui/material/Backdrop';
import { ThemeProvider } from '@mui/material/styles';
import { render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { theme } from './theme';

function Overlay({ open }: { open: boolean }) {
  return (
    <ThemeProvider theme={theme}>
      <Backdrop open={open} transitionDuration={10_000} data-testid="overlay" />
    </ThemeProvider>
  );
}

describe('theme', () => {
  it('lets presses through a backdrop that is closed but still fading out', () => {
    const { rerender } = render(<Overlay open />);
    expect(getComputedStyle(screen.getByTestId('overlay')).pointerEvents).not.toBe('none');
    rerender(<Overlay open={false} />);
    // Still in the document while the fade runs, but no longer in the way.
    expect(getComputedStyle(screen.getByTestId('overlay')).pointerEvents).toBe('none');
  });
});
