import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { ColorLists } from 'molstar/lib/mol-util/color/lists';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeHost, setHostBackend } from '../../host';
import '../../i18n';
import { checkPalette } from '../../utils/colourVision';
import { categoricalColours, ColorOptions } from './ColorOptions';
import type { StructureStyling } from './styleConstants';

vi.setConfig({ testTimeout: 30_000 });

const viewer: StructureStyling = {
  setColorTheme: () => Promise.resolve(true),
  setOutline: () => {},
  applyDefaultRepresentation: () => Promise.resolve(),
  applyCustomRepresentation: () => Promise.resolve(),
  setWater: () => Promise.resolve(),
};

beforeEach(() => setHostBackend(new FakeHost()));
afterEach(() => {
  cleanup();
  setHostBackend(null);
});

async function pick(item: string): Promise<void> {
  fireEvent.mouseDown(screen.getByRole('combobox', { name: '颜色方案' }));
  fireEvent.click(await screen.findByRole('option', { name: item }));
  await act(async () => {
    for (let i = 0; i < 10; i++) await Promise.resolve();
  });
}

const badge = () => document.querySelector('[data-colour-badge] [data-vision]');

describe('colour-vision badge of the structure colours', () => {
  it('checks the chain and element colours the viewer paints, and no gradient or single colour', () => {
    const chains = ColorLists['many-distinct'].list
      .slice(0, 3)
      .map((c) => '#' + (c as number).toString(16).padStart(6, '0'));
    expect(categoricalColours('chain-id', 3)).toEqual(chains);
    expect(categoricalColours('element-symbol', 3)).toEqual([chains[0], '#3050f8', '#ff0d0d', '#ffff30']);
    for (const theme of ['uniform', 'sequence-id', 'hydrophobicity', 'uncertainty']) {
      expect(categoricalColours(theme, 3)).toBeNull();
    }
  });

  it.each([
    // [item, chains, colours checked]
    ['Chain ID (链ID)', 6, () => categoricalColours('chain-id', 6) as string[]],
    ['Chain ID (链ID)', 2, () => categoricalColours('chain-id', 2) as string[]],
    ['Element (元素)', 6, () => categoricalColours('element-symbol', 6) as string[]],
  ])('shows the badge for %s with %i chains', async (item, chains, colours) => {
    render(<ColorOptions viewer={viewer} chains={chains} />);
    expect(badge()).toBeNull();
    await pick(item);
    const vision = checkPalette(colours());
    expect(badge()?.getAttribute('data-vision')).toBe(vision.safe ? 'safe' : 'unsafe');
    expect(badge()?.getAttribute('data-failing')).toBe(vision.failing.join(' '));
    expect(badge()?.getAttribute('aria-label')).not.toBe('');
    await pick('Hydrophobicity (疏水性)');
    expect(badge()).toBeNull();
  });

  it('warns that six chains in the viewer colours are hard to tell apart, naming the kinds', async () => {
    render(<ColorOptions viewer={viewer} />);
    await pick('Chain ID (链ID)');
    expect(badge()?.getAttribute('data-failing')).toBe('protanopia deuteranopia tritanopia');
    expect(badge()?.textContent).toBe('难辨：红色盲 · 绿色盲 · 蓝色盲');
  });
});
