// The randomiser's parameters and the one message they become. Pure
// functions only: the page keeps a `RandomizerState` and hands it here.

import { COMM_VSTO_COMMAND, toAddinMessage, type RandomizeTab } from '../../addin/wire';
import {
  ANGLE_LIMITS,
  COLOR_RANDOMIZER,
  GENERAL_RANDOMIZER,
  POSITION_RANDOMIZER,
  SIZE_RANDOMIZER,
  TRANSPARENCY_LIMITS,
  type ColorRangeCode,
  type ColorTypeCode,
  type ColorVariableCode,
  type PositionTypeCode,
  type SizeSchemeCode,
  type SortCode,
} from './randomizerConstants';

export interface Ordering {
  sort: SortCode;
  /** Values that differ by equal steps; offered only with an ordered sort. */
  uniform: boolean;
}

/** A range as the texts of its two number fields. */
export interface Range {
  min: string;
  max: string;
}

export interface ColorParams extends Ordering {
  type: ColorTypeCode;
  range: ColorRangeCode;
  /** Start colour in whole numbers: hue 0-360, saturation and lightness 0-100. */
  hue: number;
  saturation: number;
  lightness: number;
  variable: ColorVariableCode;
}

export interface SizeParams extends Ordering, Range {
  scheme: SizeSchemeCode;
}

export interface PositionParams extends Ordering {
  type: PositionTypeCode;
}

export type RangeParams = Ordering & Range;

export interface RandomizerState {
  color: ColorParams;
  size: SizeParams;
  position: PositionParams;
  angle: RangeParams;
  transparency: RangeParams;
}

export type TabKey = keyof RandomizerState;

/** The tabs in screen order; the index is the digit that selects the tab on the wire. */
export const TABS = [
  { key: 'color', label: 'Color', wire: COMM_VSTO_COMMAND.RANDOMIZE_COLOR },
  { key: 'size', label: 'Size', wire: COMM_VSTO_COMMAND.RANDOMIZE_SIZE },
  { key: 'position', label: 'Position', wire: COMM_VSTO_COMMAND.RANDOMIZE_POSITION },
  { key: 'angle', label: 'Angle', wire: COMM_VSTO_COMMAND.RANDOMIZE_ANGLE },
  { key: 'transparency', label: 'Transparency', wire: COMM_VSTO_COMMAND.RANDOMIZE_TRANSPARENCY },
] as const satisfies readonly { key: TabKey; label: string; wire: RandomizeTab }[];

export type TabIndex = 0 | 1 | 2 | 3 | 4;

const unordered: Ordering = { sort: GENERAL_RANDOMIZER.SORT.RANDOM, uniform: false };

export const START_STATE: RandomizerState = {
  color: {
    type: COLOR_RANDOMIZER.TYPE.FILL,
    range: COLOR_RANDOMIZER.RANGE.GLOBAL,
    hue: 0,
    saturation: 0,
    lightness: 100,
    variable: COLOR_RANDOMIZER.VARIABLE.HUE,
    ...unordered,
  },
  size: { scheme: SIZE_RANDOMIZER.SCEHEM.RWFH, min: '0', max: '300', ...unordered },
  position: { type: POSITION_RANDOMIZER.TYPE.WITHIN_SLIDE, ...unordered },
  // The maximum starts at 360 although a typed angle stops at 359.
  angle: { min: '0', max: '360', ...unordered },
  transparency: { min: '0', max: '100', ...unordered },
};

/** The leading whole number of a field's text (sign allowed), or NaN when it has none. */
export function wholeNumber(text: string): number {
  return parseInt(text, 10);
}

/**
 * What a limited field stores after an edit: the typed whole number held
 * within the limits, as decimal text; an emptied or non-numeric field holds
 * no number (empty text).
 */
export function limitField(text: string, limits: { min: number; max: number }): string {
  const n = wholeNumber(text);
  if (Number.isNaN(n)) return '';
  return String(Math.min(limits.max, Math.max(limits.min, n)));
}

export const limitAngle = (text: string): string => limitField(text, ANGLE_LIMITS);
export const limitTransparency = (text: string): string => limitField(text, TRANSPARENCY_LIMITS);

/** A minimum above its maximum becomes the maximum's text; anything unreadable stays as it is. */
function orderRange<R extends Range>(range: R): R {
  return wholeNumber(range.min) > wholeNumber(range.max) ? { ...range, min: range.max } : range;
}

/** The state "Check result" sends from: all three ranges put in order, whichever tab is shown. */
export function orderRanges(state: RandomizerState): RandomizerState {
  const size = orderRange(state.size);
  const angle = orderRange(state.angle);
  const transparency = orderRange(state.transparency);
  if (size === state.size && angle === state.angle && transparency === state.transparency) return state;
  return { ...state, size, angle, transparency };
}

const flag = (on: boolean): string => (on ? '1' : '0');
const ordering = (o: Ordering): string => o.sort + flag(o.uniform);
const range = (r: Range): string => `(${r.min},${r.max})`;

/** The tab's data as the add-in reads it; every field always travels, shown or not. */
export function tabData(tab: TabIndex, state: RandomizerState): string {
  switch (tab) {
    case 0: {
      const c = state.color;
      return `${c.type}${c.range}(${c.hue},${c.saturation},${c.lightness})${c.variable}${ordering(c)}`;
    }
    case 1:
      return state.size.scheme + range(state.size) + ordering(state.size);
    case 2:
      return state.position.type + ordering(state.position);
    case 3:
      return range(state.angle) + ordering(state.angle);
    case 4:
      return range(state.transparency) + ordering(state.transparency);
  }
}

/** The randomise message of a tab, from a state already put in order. */
export function randomizeMessage(tab: TabIndex, state: RandomizerState): string {
  return toAddinMessage.randomize(TABS[tab].wire, tabData(tab, state));
}

/**
 * A run of "Check result": the ordered state (which the page keeps) and the
 * message to send.
 */
export function run(tab: TabIndex, state: RandomizerState): { state: RandomizerState; message: string } {
  const ordered = orderRanges(state);
  return { state: ordered, message: randomizeMessage(tab, ordered) };
}

/** The range of a tab that has one. */
export function tabRange(tab: TabIndex, state: RandomizerState): Range | null {
  if (tab === 1) return state.size;
  if (tab === 3) return state.angle;
  if (tab === 4) return state.transparency;
  return null;
}

/**
 * Which bounds of the tab's range hold no number. A request with an empty
 * bound would leave the add-in to guess, so the page does not send it.
 */
export function emptyBounds(tab: TabIndex, state: RandomizerState): { min: boolean; max: boolean } {
  const r = tabRange(tab, state);
  const empty = (text: string) => text.trim() === '' || Number.isNaN(Number(text));
  return { min: r ? empty(r.min) : false, max: r ? empty(r.max) : false };
}

/** Whether the sort control of a tab is shown (the uniform box needs it, too). */
export function sortShown(tab: TabIndex, state: RandomizerState): boolean {
  switch (tab) {
    case 0:
      return state.color.range === COLOR_RANDOMIZER.RANGE.CONTROLLED;
    case 1:
      return state.size.scheme !== SIZE_RANDOMIZER.SCEHEM.RWRH;
    case 2:
      return state.position.type !== POSITION_RANDOMIZER.TYPE.WITHIN_SLIDE;
    default:
      return true;
  }
}
