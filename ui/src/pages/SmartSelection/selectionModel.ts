// The smart selection's property flags, the message they become and the
// selection state the add-in reports. Pure functions only.

import { SelectionState, toAddinMessage, type AddinMessage } from '../../addin/wire';

/** The eight properties, in the order the add-in reads their flags. */
export const FLAGS = [
  { key: 'shapeType', label: 'Shape type' },
  { key: 'fillType', label: 'Fill type' },
  { key: 'solidFillColor', label: 'Solid Fill Color' },
  { key: 'size', label: 'Size' },
  { key: 'lineColor', label: 'Line Color' },
  { key: 'lineWeight', label: 'Line Weight' },
  { key: 'textColor', label: 'Text Color' },
  { key: 'transparency', label: 'Transparency' },
] as const;

export type FlagKey = (typeof FLAGS)[number]['key'];
export type Flags = Record<FlagKey, boolean>;

/** The columns on screen, which group the flags differently from the wire. */
export const COLUMNS: readonly { label: string; flags: readonly FlagKey[] }[] = [
  { label: 'Shape Class', flags: ['shapeType', 'lineWeight', 'size'] },
  { label: 'Color Class', flags: ['solidFillColor', 'lineColor', 'textColor'] },
  { label: 'Other', flags: ['fillType', 'transparency'] },
];

export const NO_FLAGS: Flags = Object.fromEntries(FLAGS.map((f) => [f.key, false])) as Flags;

export const labelOf = (key: FlagKey): string => FLAGS.find((f) => f.key === key)?.label ?? key;

/** "0" + "3" + "0" + the eight flags in wire order. */
export function smartSelectionMessage(flags: Flags): string {
  return toAddinMessage.smartSelection(FLAGS.map((f) => flags[f.key]));
}

export interface Selection {
  /** The add-in has reported that shapes are selected. */
  shapesSelected: boolean;
  /** The add-in has reported that a smart selection was carried out. */
  selectionDone: boolean;
}

export const NOTHING_SELECTED: Selection = { shapesSelected: false, selectionDone: false };

/** The selection after a message from the add-in; anything but a selection state leaves it as it is. */
export function nextSelection(current: Selection, message: AddinMessage): Selection {
  if (message.kind !== 'selection') return current;
  switch (message.state) {
    case SelectionState.NONE:
      return NOTHING_SELECTED;
    case SelectionState.SELECTED:
      return current.shapesSelected ? current : { ...current, shapesSelected: true };
    case SelectionState.SMART_DONE:
      return current.selectionDone ? current : { ...current, selectionDone: true };
  }
}
