// The edits of one loaded picture as a line of states that undo and redo walk:
// each state is a picture (the loaded one or an erase result) with the marks
// painted on it. Undo after an erase goes back to the picture before it, with
// the marks that were sent; redo goes forward again. Only a few pictures are
// kept: the oldest results fall out of reach once MAX_PICTURES is passed, so
// a long session does not hold every result in memory. Pure.

import type { Mark } from './strokes';

/** Pictures held for undo: the one shown and up to five before it. */
export const MAX_PICTURES = 6;

/** What the line of edits needs to know of a picture. */
export interface EditPicture {
  /** Unique within one loaded picture's edits; later pictures have larger ids. */
  id: number;
}

export interface EditPoint {
  picture: number;
  marks: readonly Mark[];
}

export interface EditState<P extends EditPicture> {
  /** The pictures some state below refers to, oldest first. */
  pictures: readonly P[];
  current: EditPoint;
  undo: readonly EditPoint[];
  redo: readonly EditPoint[];
}

export type EditAction<P extends EditPicture> =
  | { type: 'load'; picture: P }
  | { type: 'add'; mark: Mark }
  | { type: 'undo' }
  | { type: 'redo' }
  /** A reply that was not a result: the marks go, redo brings them back. */
  | { type: 'clear' }
  /** An erase result of the current picture and its marks. */
  | { type: 'erased'; picture: P };

export function startEdits<P extends EditPicture>(picture: P): EditState<P> {
  return { pictures: [picture], current: { picture: picture.id, marks: [] }, undo: [], redo: [] };
}

/** The picture shown now. */
export function currentPicture<P extends EditPicture>(state: EditState<P>): P {
  const found = state.pictures.find((p) => p.id === state.current.picture);
  if (!found) throw new Error('the current picture is not held');
  return found;
}

// Drops pictures no state refers to, then the oldest ones beyond
// MAX_PICTURES together with the undo states that show them (those are the
// oldest states: pictures only get newer along the undo line).
function keepBounded<P extends EditPicture>(state: EditState<P>): EditState<P> {
  const used = new Set([
    state.current.picture,
    ...state.undo.map((u) => u.picture),
    ...state.redo.map((r) => r.picture),
  ]);
  let pictures = state.pictures.filter((p) => used.has(p.id));
  let undo = state.undo;
  while (pictures.length > MAX_PICTURES) {
    const oldest = pictures[0]!.id;
    pictures = pictures.slice(1);
    undo = undo.filter((u) => u.picture !== oldest);
  }
  return pictures === state.pictures && undo === state.undo ? state : { ...state, pictures, undo };
}

export function editsReducer<P extends EditPicture>(state: EditState<P>, action: EditAction<P>): EditState<P> {
  const { current } = state;
  switch (action.type) {
    case 'load':
      return startEdits(action.picture);
    case 'add':
      // A new mark starts a new line of edits: what was undone is gone.
      return keepBounded({
        ...state,
        current: { ...current, marks: [...current.marks, action.mark] },
        undo: [...state.undo, current],
        redo: [],
      });
    case 'undo': {
      const back = state.undo[state.undo.length - 1];
      if (!back) return state;
      return { ...state, current: back, undo: state.undo.slice(0, -1), redo: [...state.redo, current] };
    }
    case 'redo': {
      const forward = state.redo[state.redo.length - 1];
      if (!forward) return state;
      return { ...state, current: forward, redo: state.redo.slice(0, -1), undo: [...state.undo, current] };
    }
    case 'clear':
      // All marks leave as one, so one redo brings the whole mask back.
      if (current.marks.length === 0) return state;
      return { ...state, current: { ...current, marks: [] }, redo: [...state.redo, current] };
    case 'erased': {
      const result = action.picture.id;
      return keepBounded({
        pictures: [...state.pictures, action.picture],
        current: { picture: result, marks: [] },
        undo: [...state.undo, current],
        // Redo right after the reply puts the sent marks back on the result.
        redo: current.marks.length > 0 ? [{ picture: result, marks: current.marks }] : [],
      });
    }
  }
}
