// The painted mask as a list of strokes, with undo and redo of any depth.
// Pure state transitions; the page keeps one StrokeState.

/** One brush stroke in content coordinates: x0, y0, x1, y1, ... */
export interface Stroke {
  points: number[];
  radius: number;
}

export interface StrokeState {
  strokes: readonly Stroke[];
  /** Groups taken away by undo or clear, the latest last; redo gives back one group. */
  undone: readonly (readonly Stroke[])[];
}

export const NO_STROKES: StrokeState = { strokes: [], undone: [] };

export type StrokeAction =
  | { type: 'add'; stroke: Stroke }
  | { type: 'undo' }
  | { type: 'redo' }
  /** After an erase reply: the strokes go, redo can bring them back. */
  | { type: 'clear' }
  /** A new picture: nothing to undo or redo. */
  | { type: 'reset' };

export function strokesReducer(state: StrokeState, action: StrokeAction): StrokeState {
  switch (action.type) {
    case 'add':
      // A new stroke starts a new line of edits: what was undone is gone.
      return { strokes: [...state.strokes, action.stroke], undone: [] };
    case 'undo': {
      const last = state.strokes[state.strokes.length - 1];
      if (!last) return state;
      return { strokes: state.strokes.slice(0, -1), undone: [...state.undone, [last]] };
    }
    case 'redo': {
      const group = state.undone[state.undone.length - 1];
      if (!group) return state;
      return { strokes: [...state.strokes, ...group], undone: state.undone.slice(0, -1) };
    }
    case 'clear':
      // All strokes leave as one group, so one redo brings the whole mask back.
      if (state.strokes.length === 0) return state;
      return { strokes: [], undone: [...state.undone, state.strokes] };
    case 'reset':
      return NO_STROKES;
  }
}

/** The brush slider: radius 2 to 15 in steps of 2, starting at 10. */
export const BRUSH = { min: 2, max: 15, step: 2, start: 10 } as const;

/** Stroke colour of the mask, on screen and in the exported mask. */
export const STROKE_COLOUR = 'rgba(255, 255, 0, 0.5)';
export const STROKE_RGBA: readonly [number, number, number, number] = [255, 255, 0, 128];
