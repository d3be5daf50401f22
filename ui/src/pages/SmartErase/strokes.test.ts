import { describe, expect, it } from 'vitest';
import { NO_STROKES, strokesReducer, type Stroke, type StrokeAction, type StrokeState } from './strokes';

const s = (n: number): Stroke => ({ points: [n, n, n + 1, n], radius: 10 });
const run = (actions: StrokeAction[], from: StrokeState = NO_STROKES): StrokeState =>
  actions.reduce(strokesReducer, from);
const ids = (state: StrokeState): number[] => state.strokes.map((x) => x.points[0]!);

describe('strokes', () => {
  it('undoes and redoes any number of strokes in order', () => {
    const adds = Array.from({ length: 50 }, (_, i) => ({ type: 'add', stroke: s(i) }) as const);
    const undos = Array.from({ length: 50 }, () => ({ type: 'undo' }) as const);
    const redos = Array.from({ length: 3 }, () => ({ type: 'redo' }) as const);
    const state = run([...adds, ...undos, ...redos]);
    expect(ids(state)).toEqual([0, 1, 2]);
    expect(state.undone).toHaveLength(47);
  });

  it('does nothing on undo or redo with nothing to take', () => {
    expect(run([{ type: 'undo' }, { type: 'redo' }])).toBe(NO_STROKES);
  });

  it('drops what was undone once a new stroke is painted', () => {
    const state = run([
      { type: 'add', stroke: s(1) },
      { type: 'undo' },
      { type: 'add', stroke: s(2) },
      { type: 'redo' },
    ]);
    expect(ids(state)).toEqual([2]);
  });

  it('clears all strokes as one group that a single redo brings back', () => {
    const cleared = run([{ type: 'add', stroke: s(1) }, { type: 'add', stroke: s(2) }, { type: 'clear' }]);
    expect(cleared.strokes).toEqual([]);
    expect(ids(run([{ type: 'redo' }], cleared))).toEqual([1, 2]);
    // An empty canvas leaves no empty group behind.
    expect(run([{ type: 'clear' }], cleared)).toBe(cleared);
  });

  it('forgets strokes and undone groups on reset', () => {
    expect(run([{ type: 'add', stroke: s(1) }, { type: 'clear' }, { type: 'reset' }])).toBe(NO_STROKES);
  });
});
