// The request "Check result" will send, put into words from the labels the
// page already shows, so the user can read it before sending.

import {
  COLOR_RANDOMIZER,
  COLOR_RANGE_CHOICES,
  COLOR_TYPE_CHOICES,
  COLOR_VARIABLE_CHOICES,
  GENERAL_RANDOMIZER,
  POSITION_TYPE_CHOICES,
  SIZE_SCHEME_CHOICES,
  SORT_CHOICES,
  type Choice,
} from './randomizerConstants';
import {
  orderRanges,
  sortShown,
  TABS,
  type Ordering,
  type Range,
  type RandomizerState,
  type TabIndex,
} from './randomizerModel';

type Translate = (key: string) => string;

const SEPARATOR = ' · ';

function labelOf<C extends string>(choices: readonly Choice<C>[], code: C): string {
  return choices.find((c) => c.code === code)?.label ?? code;
}

/**
 * One line such as "Color: Fill · Controlled · Initial color: hsl(200, 40%, 60%)
 * · Variable: Hue · Sort: Ascending · Uniform". Only the choices whose
 * controls are shown are named; the ranges are given as they will be sent,
 * after a minimum above its maximum has been lowered to it.
 */
export function describeRequest(tab: TabIndex, current: RandomizerState, t: Translate): string {
  const state = orderRanges(current);
  const named = (label: string, value: string) => `${t(label)}${t(': ')}${value}`;
  const bound = (text: string) => (text.trim() === '' ? '?' : text);
  const span = (label: string, r: Range, unit = '') => named(label, `${bound(r.min)}${unit} – ${bound(r.max)}${unit}`);
  const order = (o: Ordering): string[] => {
    if (!sortShown(tab, state)) return [];
    const parts = [named('Sort', t(labelOf(SORT_CHOICES, o.sort)))];
    if (o.sort !== GENERAL_RANDOMIZER.SORT.RANDOM && o.uniform) parts.push(t('Uniform'));
    return parts;
  };

  let parts: string[];
  switch (tab) {
    case 0: {
      const c = state.color;
      parts = [t(labelOf(COLOR_TYPE_CHOICES, c.type)), t(labelOf(COLOR_RANGE_CHOICES, c.range))];
      if (c.range === COLOR_RANDOMIZER.RANGE.CONTROLLED) {
        parts.push(
          named('Initial color', `hsl(${c.hue}, ${c.saturation}%, ${c.lightness}%)`),
          named('Variable', t(labelOf(COLOR_VARIABLE_CHOICES, c.variable))),
          ...order(c),
        );
      }
      break;
    }
    case 1:
      parts = [
        t(labelOf(SIZE_SCHEME_CHOICES, state.size.scheme)),
        span('Change range', state.size),
        ...order(state.size),
      ];
      break;
    case 2:
      parts = [t(labelOf(POSITION_TYPE_CHOICES, state.position.type)), ...order(state.position)];
      break;
    case 3:
      parts = [span('Angle range', state.angle, '°'), ...order(state.angle)];
      break;
    case 4:
      parts = [span('Transparency range', state.transparency, '%'), ...order(state.transparency)];
      break;
  }
  return named(TABS[tab].label, parts.join(SEPARATOR));
}
