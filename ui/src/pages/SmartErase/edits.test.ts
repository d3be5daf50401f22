import { describe, expect, it } from 'vitest';
import {
  currentPicture,
  editsReducer,
  MAX_PICTURES,
  startEdits,
  type EditAction,
  type EditPicture,
  type EditState,
} from './edits';
import type { Stroke } from './strokes';

interface Pic extends EditPicture {
  name: string;
}

const s = (n: number): Stroke => ({ points: [n, n, n + 1, n], radius: 10 });
const pic = (id: number): Pic => ({ id, name: `p${id}` });
const loaded = (): EditState<Pic> => startEdits(pic(0));
const run = (actions: EditAction<Pic>[], from: EditState<Pic> = loaded()): EditState<Pic> =>
  actions.reduce(editsReducer<Pic>, from);
const marks = (state: EditState<Pic>): number[] => state.current.marks.map((x) => (x as Stroke).points[0]!);
const shown = (state: EditState<Pic>): string => currentPicture(state).name;
const add = (n: number): EditAction<Pic> => ({ type: 'add', mark: s(n) });
const erased = (id: number): EditAction<Pic> => ({ type: 'erased', picture: pic(id) });
const undo: EditAction<Pic> = { type: 'undo' };
const redo: EditAction<Pic> = { type: 'redo' };

describe('edits of one picture', () => {
  it('undoes and redoes any number of marks in order', () => {
    const adds = Array.from({ length: 50 }, (_, i) => add(i));
    const state = run([...adds, ...adds.map(() => undo), redo, redo, redo]);
    expect(marks(state)).toEqual([0, 1, 2]);
    expect(state.redo).toHaveLength(47);
  });

  it('does nothing on undo or redo with nothing to take, and drops what was undone once a new mark is made', () => {
    const start = loaded();
    expect(run([undo, redo], start)).toBe(start);
    expect(marks(run([add(1), undo, add(2), redo]))).toEqual([2]);
  });

  it('clears the marks of a refused erase as one, which a single redo brings back', () => {
    const cleared = run([add(1), add(2), { type: 'clear' }]);
    expect(marks(cleared)).toEqual([]);
    expect(marks(run([redo], cleared))).toEqual([1, 2]);
    expect(run([{ type: 'clear' }], cleared)).toBe(cleared);
  });

  it('walks back over erase results to the picture before each, with the marks that were sent, and forward again', () => {
    const twice = run([add(1), erased(1), add(2), add(3), erased(2)]);
    expect([shown(twice), marks(twice)]).toEqual(['p2', []]);

    const back = run([undo], twice);
    expect([shown(back), marks(back)]).toEqual(['p1', [2, 3]]);
    const further = run([undo, undo, undo], back);
    expect([shown(further), marks(further)]).toEqual(['p0', [1]]);
    expect([shown(run([undo], further)), marks(run([undo], further))]).toEqual(['p0', []]);

    const forward = run([redo, redo, redo, redo], further);
    expect([shown(forward), marks(forward)]).toEqual(['p2', []]);
  });

  it('puts the sent marks back on the result with a redo right after the reply', () => {
    const state = run([add(1), add(2), erased(1), redo]);
    expect([shown(state), marks(state)]).toEqual(['p1', [1, 2]]);
  });

  it('erasing an earlier picture again drops the results that were undone', () => {
    const state = run([add(1), erased(1), undo, add(5), erased(2)]);
    expect(state.pictures.map((p) => p.name)).toEqual(['p0', 'p2']);
    expect(shown(run([undo], state))).toBe('p0');
    expect(run([redo], state).current.picture).toBe(2);
  });

  it(`keeps at most ${MAX_PICTURES} pictures; undo stops at the oldest one kept`, () => {
    const actions: EditAction<Pic>[] = [];
    for (let i = 1; i <= 10; i++) actions.push(add(i), erased(i));
    let state = run(actions);
    expect(state.pictures.map((p) => p.id)).toEqual([5, 6, 7, 8, 9, 10]);
    for (let i = 0; i < 100; i++) state = editsReducer(state, undo);
    expect(shown(state)).toBe('p5');
    expect(marks(state)).toEqual([]);
    expect(state.undo).toEqual([]);
  });

  it('forgets everything when another picture is loaded', () => {
    const state = run([add(1), erased(1), { type: 'load', picture: pic(7) }]);
    expect(state).toEqual(startEdits(pic(7)));
  });
});
