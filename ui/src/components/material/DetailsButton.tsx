import Box from '@mui/material/Box';

/**
 * The keyboard's way into a card's details: a see-through button over the
 * whole card, below the card's bar. Its click reaches the card's own click
 * handler, so Enter, Space and a press open the details the same way. The
 * card itself is not a button, so the bar's buttons are not nested in one.
 */
export function DetailsButton({ label }: { label: string }) {
  return (
    <Box
      component="button"
      type="button"
      aria-label={label}
      data-testid="card-details"
      sx={{
        position: 'absolute',
        inset: 0,
        width: '100%',
        height: '100%',
        p: 0,
        m: 0,
        border: 'none',
        borderRadius: 'inherit',
        bgcolor: 'transparent',
        cursor: 'pointer',
        outline: 'none',
        '&:focus-visible': { boxShadow: 'inset 0 0 0 2px #0052D9' },
      }}
    />
  );
}
