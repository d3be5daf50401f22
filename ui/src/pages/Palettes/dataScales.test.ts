import { describe, expect, it } from 'vitest';
import { clampSteps, DATA_SCALES, MAX_STEPS, MIN_STEPS, scaleThemeColours } from './dataScales';

const viridis = DATA_SCALES.find((s) => s.id === 'viridis')!;

describe('data scales', () => {
  it('has sequential and diverging scales at every step count from 3 to 9, each a list of distinct hex codes', () => {
    expect(new Set(DATA_SCALES.map((s) => s.kind))).toEqual(new Set(['sequential', 'diverging']));
    for (const scale of DATA_SCALES) {
      for (let steps = MIN_STEPS; steps <= MAX_STEPS; steps++) {
        const colours = scale.colours(steps);
        expect(colours, `${scale.id} at ${steps}`).toHaveLength(steps);
        for (const c of colours) expect(c).toMatch(/^#[0-9a-f]{6}$/);
        expect(new Set(colours).size).toBe(steps);
      }
    }
  });

  it('draws viridis from its first to its last colour, and a diverging scale around a light middle', () => {
    const six = viridis.colours(6);
    expect([six[0], six[5]]).toEqual(['#440154', '#fde725']);
    const rdbu = DATA_SCALES.find((s) => s.id === 'rdbu')!.colours(5);
    expect(rdbu[2]).toBe('#f7f7f7');
  });

  it('sends at most six colours: the scale drawn again at six steps, not its first six', () => {
    expect(scaleThemeColours(viridis, 4)).toEqual(viridis.colours(4));
    const nine = scaleThemeColours(viridis, 9);
    expect(nine).toEqual(viridis.colours(6));
    expect(nine.at(-1)).toBe(viridis.colours(9).at(-1));
  });

  it('keeps the step count within 3 to 9', () => {
    expect([clampSteps(1), clampSteps(6.4), clampSteps(20)]).toEqual([3, 6, 9]);
  });
});
