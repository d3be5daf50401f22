import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { AnchoredPopover } from './AnchoredPopover';
import { DetailsButton } from './DetailsButton';

afterEach(cleanup);

/** A card and its details, wired the way the material pages wire them. */
function Page() {
  const [anchor, setAnchor] = useState<HTMLElement | null>(null);
  return (
    <>
      <div data-testid="card" onClick={(e) => setAnchor(e.currentTarget)} onMouseLeave={() => setAnchor(null)}>
        <DetailsButton label="cell" />
        <button type="button">insert</button>
      </div>
      <AnchoredPopover anchor={anchor} onDismiss={() => setAnchor(null)} testId="details">
        <button type="button">inside</button>
      </AnchoredPopover>
    </>
  );
}

const settle = () => act(() => new Promise((r) => setTimeout(r, 0)));

describe('details over a card, from the keyboard', () => {
  it('open from the details button, close on Escape with the focus back, and open again', async () => {
    render(<Page />);
    const details = screen.getByRole('button', { name: 'cell' });
    // No button inside another: the card is not one, its two buttons sit side by side.
    expect(screen.getByTestId('card').getAttribute('role')).toBeNull();
    expect(details.querySelector('button')).toBeNull();

    for (let round = 0; round < 2; round++) {
      details.focus();
      fireEvent.click(details); // what Enter or Space on a button does
      await settle();
      expect(screen.getByTestId('details')).toBeTruthy();
      fireEvent.keyDown(screen.getByRole('button', { name: 'inside' }), { key: 'Escape' });
      await settle();
      expect(document.activeElement).toBe(details);
      await act(() => new Promise((r) => setTimeout(r, 400)));
      expect(screen.queryByTestId('details')).toBeNull();
    }
  });

  it('closes on a press on the backdrop', async () => {
    render(<Page />);
    fireEvent.click(screen.getByRole('button', { name: 'cell' }));
    await settle();
    const backdrop = document.querySelector('.MuiBackdrop-root') as HTMLElement;
    fireEvent.click(backdrop);
    await act(() => new Promise((r) => setTimeout(r, 400)));
    expect(screen.queryByTestId('details')).toBeNull();
  });
});
