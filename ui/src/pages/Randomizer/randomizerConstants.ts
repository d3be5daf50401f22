// Code tables of the randomiser's parameters. Every code is one character of
// the randomise message the add-in reads; the add-in draws the values.

export const GENERAL_RANDOMIZER = {
  SORT: { RANDOM: '0', ASCENDING: '1', DESCENDING: '2' },
} as const;

export const COLOR_RANDOMIZER = {
  TYPE: { FILL: '0', BORDER: '1', TEXT: '2' },
  RANGE: { GLOBAL: '0', CONTROLLED: '1' },
  VARIABLE: { HUE: '0', SATURATION: '1', LIGHTNESS: '2' },
} as const;

// "SCEHEM" is the add-in's own spelling of the member, kept as it is.
export const SIZE_RANDOMIZER = {
  SCEHEM: { RWFH: '0', FWRH: '1', RWRH: '2', RWRH_FR: '3' },
} as const;

export const POSITION_RANDOMIZER = {
  TYPE: { HORIZONTALLY: '0', VERTICALLY: '1', WITHIN_SLIDE: '2' },
} as const;

type Values<T> = T[keyof T];

export type SortCode = Values<typeof GENERAL_RANDOMIZER.SORT>;
export type ColorTypeCode = Values<typeof COLOR_RANDOMIZER.TYPE>;
export type ColorRangeCode = Values<typeof COLOR_RANDOMIZER.RANGE>;
export type ColorVariableCode = Values<typeof COLOR_RANDOMIZER.VARIABLE>;
export type SizeSchemeCode = Values<typeof SIZE_RANDOMIZER.SCEHEM>;
export type PositionTypeCode = Values<typeof POSITION_RANDOMIZER.TYPE>;

/** A choice of a radio group: its code and the string-table key of its label. */
export interface Choice<C extends string> {
  code: C;
  label: string;
}

const S = GENERAL_RANDOMIZER.SORT;
const C = COLOR_RANDOMIZER;
const Z = SIZE_RANDOMIZER.SCEHEM;
const P = POSITION_RANDOMIZER.TYPE;

export const SORT_CHOICES: readonly Choice<SortCode>[] = [
  { code: S.RANDOM, label: 'Random' },
  { code: S.ASCENDING, label: 'Ascending' },
  { code: S.DESCENDING, label: 'Descending' },
];

export const COLOR_TYPE_CHOICES: readonly Choice<ColorTypeCode>[] = [
  { code: C.TYPE.FILL, label: 'Fill' },
  { code: C.TYPE.BORDER, label: 'Border' },
  { code: C.TYPE.TEXT, label: 'Text' },
];

export const COLOR_RANGE_CHOICES: readonly Choice<ColorRangeCode>[] = [
  { code: C.RANGE.GLOBAL, label: 'Global' },
  { code: C.RANGE.CONTROLLED, label: 'Controlled' },
];

export const COLOR_VARIABLE_CHOICES: readonly Choice<ColorVariableCode>[] = [
  { code: C.VARIABLE.HUE, label: 'Hue' },
  { code: C.VARIABLE.SATURATION, label: 'Saturation' },
  { code: C.VARIABLE.LIGHTNESS, label: 'Lightness' },
];

export const SIZE_SCHEME_CHOICES: readonly Choice<SizeSchemeCode>[] = [
  { code: Z.RWFH, label: 'Random width and fixed height' },
  { code: Z.FWRH, label: 'Fixed width and random height' },
  { code: Z.RWRH, label: 'Random width and random height' },
  { code: Z.RWRH_FR, label: 'Random width and random height - locked ratio' },
];

export const POSITION_TYPE_CHOICES: readonly Choice<PositionTypeCode>[] = [
  { code: P.HORIZONTALLY, label: 'Horizontally' },
  { code: P.VERTICALLY, label: 'Vertically' },
  { code: P.WITHIN_SLIDE, label: 'Within slide' },
];

/** Tooltips of the help icons: fixed Chinese texts, keys of the string tables (English in English). */
export const HELP = {
  COLOR_TYPE: '颜色类型',
  COLOR_RANGE: '全局随机或指定范围内随机',
  INITIAL_COLOR: '随机开始时的颜色',
  VARIABLE: '随机时变化的属性',
  SORT: '是否有序排列随机的结果',
  UNIFORM: '随机数值差值一致',
  SCHEME: '随机大小的方案',
  RANGE: '随机数值的范围',
  POSITION_TYPE: '随机类型',
} as const;

/** Bounds of the limited number fields. */
export const ANGLE_LIMITS = { min: 0, max: 359 } as const;
export const TRANSPARENCY_LIMITS = { min: 0, max: 100 } as const;
