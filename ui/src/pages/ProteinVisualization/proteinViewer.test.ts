// What the viewer builds a real entry into (1HPV: two chains of HIV protease,
// an inhibitor, waters), without drawing it.

import { readFileSync } from 'node:fs';
import { setCanvasModule } from 'molstar/lib/mol-geo/geometry/text/font-atlas';
import { beforeEach, describe, expect, it } from 'vitest';
import { ProteinViewer } from './proteinViewer';
import type { ColorTheme, RepresentationType } from './styleConstants';

// Debian's pymol-data; columns 73-80 carry old serial numbers the parser would misread.
const HPV = readFileSync('/usr/share/pymol/data/tut/1hpv.pdb', 'latin1')
  .split('\n')
  .map((line) => line.slice(0, 72))
  .join('\n');
const LIGAND = '478';
const UNIFORM: ColorTheme = { color: 'uniform', colorParams: {} };
const ORANGE = 0xff9800;

// Labels lay their letters out on a 2D canvas, which the test environment
// lacks: blank letters of a fixed width stand in (what is tested is which
// labels exist, not how they look).
setCanvasModule({
  createCanvas: () => ({
    getContext: () => ({
      font: '',
      fillStyle: '',
      textBaseline: '',
      textAlign: '',
      measureText: () => ({ width: 8 }),
      clearRect: () => {},
      fillText: () => {},
      getImageData: (_x: number, _y: number, w: number, h: number) => ({ data: new Uint8ClampedArray(w * h * 4) }),
    }),
  }),
} as never);

let viewer: ProteinViewer;

beforeEach(async () => {
  viewer = await ProteinViewer.withoutCanvas();
  await viewer.load(HPV, 'pdb', '1hpv');
});

/** part -> [visible, "type colour", ...] */
function scene(): Record<string, (string | boolean)[]> {
  return Object.fromEntries(
    viewer
      .describe()
      .map((g) => [g.part ?? g.label, [g.visible, ...g.representations.map((r) => `${r.type} ${r.color}`)]]),
  );
}

describe('parts of the scene', () => {
  it('lists the chains with their lengths and the ligand by its name', () => {
    expect(viewer.contents()).toEqual({
      chains: [
        { id: 'A', residues: 99 },
        { id: 'B', residues: 99 },
      ],
      ligands: [{ id: LIGAND, name: expect.any(String) }],
    });
  });

  it.each<RepresentationType>(['cartoon', 'molecular-surface', 'spacefill', 'line'])(
    '%s draws the polymer so, keeps the ligand as balls and sticks over it and the water hidden',
    async (type) => {
      await viewer.applyDefaultRepresentation(UNIFORM);
      await viewer.applyCustomRepresentation(type, UNIFORM);
      expect(scene()).toEqual({
        polymer: [true, `${type} uniform`],
        ligand: [true, 'ball-and-stick element-symbol'],
        water: [false, 'ball-and-stick element-symbol'],
      });
    },
  );

  it('shows the water when asked, through later changes of representation', async () => {
    await viewer.applyCustomRepresentation('cartoon', UNIFORM);
    await viewer.setWater(true);
    expect(scene().water?.[0]).toBe(true);
    await viewer.applyCustomRepresentation('spacefill', UNIFORM);
    expect(scene().water?.[0]).toBe(true);
    await viewer.applyDefaultRepresentation(UNIFORM);
    expect(scene().water?.[0]).toBe(true);
    await viewer.setWater(false);
    expect(scene().water?.[0]).toBe(false);
  });

  it.each([
    // Themes about residues leave the small molecules in their element colours.
    ['uniform', 'uniform', 'element-symbol'],
    ['secondary-structure', 'secondary-structure', 'element-symbol'],
    ['chain-id', 'chain-id', 'chain-id'],
    ['element-symbol', 'element-symbol', 'element-symbol'],
    ['uncertainty', 'uncertainty', 'uncertainty'],
  ])('colour %s paints the polymer %s and the ligand %s', async (theme, polymer, ligand) => {
    await viewer.applyCustomRepresentation('cartoon', UNIFORM);
    expect(await viewer.setColorTheme(theme)).toBe(true);
    expect(scene().polymer?.[1]).toBe(`cartoon ${polymer}`);
    expect(scene().ligand?.[1]).toBe(`ball-and-stick ${ligand}`);
    // A rebuild paints the same way.
    await viewer.applyCustomRepresentation('spacefill', UNIFORM);
    expect(scene().polymer?.[1]).toBe(`spacefill ${polymer}`);
    expect(scene().ligand?.[1]).toBe(`ball-and-stick ${ligand}`);
  });

  it('shows another entry in the style chosen for the last one', async () => {
    await viewer.applyCustomRepresentation('molecular-surface', UNIFORM);
    await viewer.setColorTheme('chain-id');
    await viewer.load(HPV, 'pdb', '1hpv again');
    expect(scene()).toEqual({
      polymer: [true, 'molecular-surface chain-id'],
      ligand: [true, 'ball-and-stick chain-id'],
      water: [false, 'ball-and-stick chain-id'],
    });
  });
});

describe('emphasis', () => {
  beforeEach(async () => {
    await viewer.applyCustomRepresentation('cartoon', UNIFORM);
  });

  it('draws the picked ligand in its own representation and colour, labelled, in place of its balls and sticks', async () => {
    const drawn = await viewer.setEmphasis({
      target: { kind: 'ligand', compId: LIGAND },
      representation: 'spacefill',
      color: ORANGE,
      label: true,
    });
    expect(drawn).toBe(true);
    expect(scene()).toEqual({
      polymer: [true, 'cartoon uniform'],
      water: [false, 'ball-and-stick element-symbol'],
      [`Emphasis: ${LIGAND}`]: [true, 'spacefill uniform'],
    });
    expect(viewer.labels()).toEqual([{ text: LIGAND, visible: true }]);
  });

  it.each([
    [{ kind: 'chain', chain: 'B' } as const, 'B'],
    [{ kind: 'residues', chain: 'A', from: 25, to: 30 } as const, 'A:25-30'],
  ])('draws %j over the rest of the polymer, labelled %s', async (target, text) => {
    await viewer.setEmphasis({ target, representation: 'ball-and-stick', color: ORANGE, label: true });
    const parts = scene();
    expect(parts[`Emphasis: ${text}`]).toEqual([true, 'ball-and-stick uniform']);
    expect(parts.polymer).toEqual([true, 'cartoon uniform']);
    expect(parts.ligand).toEqual([true, 'ball-and-stick element-symbol']);
    expect(viewer.labels()).toEqual([{ text, visible: true }]);
  });

  it('leaves the label off when asked, and goes back to the plain scene when the pick is cleared', async () => {
    const target = { kind: 'ligand', compId: LIGAND } as const;
    await viewer.setEmphasis({ target, representation: 'spacefill', color: ORANGE, label: false });
    expect(viewer.labels()).toEqual([]);
    expect(await viewer.setEmphasis(null)).toBe(true);
    expect(Object.keys(scene())).toEqual(['polymer', 'ligand', 'water']);
  });

  it('refuses a range with no residues, leaving the scene as it was', async () => {
    const before = scene();
    const drawn = await viewer.setEmphasis({
      target: { kind: 'residues', chain: 'A', from: 500, to: 600 },
      representation: 'spacefill',
      color: ORANGE,
      label: true,
    });
    expect(drawn).toBe(false);
    expect(scene()).toEqual(before);
    expect(viewer.labels()).toEqual([]);
  });

  it('keeps the emphasis in its colour when the theme changes, and drops it with a new entry', async () => {
    await viewer.setEmphasis({
      target: { kind: 'chain', chain: 'A' },
      representation: 'spacefill',
      color: ORANGE,
      label: true,
    });
    await viewer.setColorTheme('chain-id');
    expect(scene()['Emphasis: A']).toEqual([true, 'spacefill uniform']);
    await viewer.load(HPV, 'pdb', '1hpv again');
    expect(Object.keys(scene())).toEqual(['polymer', 'ligand', 'water']);
    expect(viewer.labels()).toEqual([]);
  });
});
