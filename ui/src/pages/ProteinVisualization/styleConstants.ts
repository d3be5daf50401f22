// The choices of the three style controls and what each passes to the viewer.

import { blueGrey, brown, cyan, green, grey, indigo, lightBlue, orange, pink, purple, red } from '@mui/material/colors';

// ---- colour schemes -------------------------------------------------------------

export interface ColorChoiceItem {
  /** Text of the selector's item. */
  label: string;
  value: string;
  /** The viewer's colour theme the value selects. */
  theme: string;
}

export const COLOR_MAP: readonly ColorChoiceItem[] = [
  { label: 'Uniform (均一)', value: 'Uniform', theme: 'uniform' },
  { label: 'Sequence ID (序列ID)', value: 'Sequence ID', theme: 'sequence-id' },
  { label: 'Secondary Structure (二级结构)', value: 'Secondary Structure', theme: 'secondary-structure' },
  { label: 'Hydrophobicity (疏水性)', value: 'Hydrophobicity', theme: 'hydrophobicity' },
  // The viewer has no theme called "temperature"; B-factors are its "uncertainty".
  { label: 'Temperature (温度)', value: 'Temperature', theme: 'uncertainty' },
  { label: 'Molecule (分子)', value: 'Molecule', theme: 'molecule-type' },
  { label: 'Chain ID (链ID)', value: 'Chain ID', theme: 'chain-id' },
  { label: 'Element (元素)', value: 'Element', theme: 'element-symbol' },
  { label: 'Residue (残基)', value: 'Residue', theme: 'residue-name' },
];

export const DEFAULT_COLOR_VALUE = 'Uniform';

/** The colour the representation control paints with: a theme and its parameters. */
export interface ColorTheme {
  color: string;
  colorParams: Record<string, unknown>;
}

export const DEFAULT_COLOR_THEME: ColorTheme = { color: 'uniform', colorParams: {} };

/** Reads the payload of "updateColor"; null when it is not a colour. */
export function parseColorTheme(payload: unknown): ColorTheme | null {
  let value: unknown = payload;
  if (typeof payload === 'string') {
    try {
      value = JSON.parse(payload);
    } catch {
      return null;
    }
  }
  if (typeof value !== 'object' || value === null) return null;
  const { color, colorParams } = value as { color?: unknown; colorParams?: unknown };
  if (typeof color !== 'string') return null;
  const params =
    typeof colorParams === 'object' && colorParams !== null && !Array.isArray(colorParams)
      ? (colorParams as Record<string, unknown>)
      : {};
  return { color, colorParams: params };
}

// ---- outline ------------------------------------------------------------------

export const SHADES = [100, 200, 300, 400, 500, 600, 700, 800, 900] as const;
export type Shade = (typeof SHADES)[number];
export const DEFAULT_SHADE: Shade = 500;

/** Hues of the Material Design palette offered for the outline, with their shades. */
export const colorSetMap = {
  red,
  pink,
  purple,
  indigo,
  cyan,
  green,
  orange,
  grey,
  lightBlue,
  brown,
  blueGrey,
};

export const NO_BORDER = 'none';
export type OutlineHue = keyof typeof colorSetMap;

/** The outline selector's items, in menu order; "无边框" switches the outline off. */
export const OUTLINE_COLORS: readonly { value: OutlineHue | typeof NO_BORDER; label: string }[] = [
  { value: 'red', label: '红色' },
  { value: 'pink', label: '粉色' },
  { value: 'purple', label: '紫色' },
  { value: 'indigo', label: '靛蓝' },
  { value: 'cyan', label: '青色' },
  { value: 'green', label: '绿色' },
  { value: 'orange', label: '橙色' },
  { value: 'grey', label: '灰色' },
  { value: 'lightBlue', label: '淡蓝' },
  { value: 'brown', label: '棕色' },
  { value: 'blueGrey', label: '蓝灰' },
  { value: NO_BORDER, label: '无边框' },
];

export const THICKNESS_MIN = 1;
export const THICKNESS_MAX = 5;

/** What the viewer's outline is set to. */
export type OutlineSetting = { on: false } | { on: true; scale: number; color: number };

/** "#f44336" -> 0xf44336. */
export function hexToNumber(hex: string): number {
  return parseInt(hex.replace(/^#/, ''), 16);
}

/** The outline for a hue (or no border), shade and thickness. */
export function outlineSetting(hue: OutlineHue | typeof NO_BORDER, shade: Shade, thickness: number): OutlineSetting {
  if (hue === NO_BORDER) return { on: false };
  return { on: true, scale: thickness, color: hexToNumber(colorSetMap[hue][shade]) };
}

// ---- representations ------------------------------------------------------------

export type RepresentationType = 'cartoon' | 'ball-and-stick' | 'line' | 'spacefill' | 'molecular-surface';
export const DEFAULT_REPRESENTATION = 'default';
export type RepresentationChoice = RepresentationType | typeof DEFAULT_REPRESENTATION;

export interface TypeParams {
  ignoreHydrogens: boolean;
  quality: 'high';
  ignoreLight: boolean;
  material?: { roughness: number; metalness: number };
  sizeFactor?: number;
}

const MATTE = { roughness: 0.2, metalness: 0 };

/** Parameters laid over the viewer's default ones for each representation type. */
export const TYPE_PARAMS: Record<RepresentationType, TypeParams> = {
  cartoon: { ignoreHydrogens: true, quality: 'high', ignoreLight: true },
  'ball-and-stick': { ignoreHydrogens: true, quality: 'high', ignoreLight: false, material: MATTE, sizeFactor: 0.35 },
  line: { ignoreHydrogens: true, quality: 'high', ignoreLight: false, material: MATTE, sizeFactor: 0.55 },
  spacefill: { ignoreHydrogens: true, quality: 'high', ignoreLight: false, material: MATTE, sizeFactor: 0.15 },
  'molecular-surface': {
    ignoreHydrogens: true,
    quality: 'high',
    ignoreLight: false,
    material: MATTE,
    sizeFactor: 0.25,
  },
};

export const REPRESENTATIONS: readonly { value: RepresentationChoice; label: string }[] = [
  { value: 'cartoon', label: 'Cartoon (卡通模型)' },
  { value: 'ball-and-stick', label: 'Balls and Sticks (球棍模型)' },
  { value: 'line', label: 'Lines (直线模型)' },
  { value: 'spacefill', label: 'Spacefill (填充模型)' },
  { value: 'molecular-surface', label: 'Molecular Surface (分子表面模型)' },
  { value: DEFAULT_REPRESENTATION, label: 'Default (默认)' },
];

// ---- parts of an entry ------------------------------------------------------------

/** What an entry is made of, each part built on its own. */
export type StructurePart = 'polymer' | 'ligand' | 'non-standard' | 'branched' | 'ion' | 'lipid' | 'water' | 'coarse';

/** Parts shown as balls and sticks over the chosen representation of the polymer. */
export const SMALL_MOLECULE_PARTS: readonly StructurePart[] = [
  'ligand',
  'non-standard',
  'branched',
  'ion',
  'lipid',
  'water',
];

/**
 * Themes that say something only about a polymer's residues (or nothing at
 * all): small molecules keep their element colours under them.
 */
const POLYMER_THEMES = new Set(['uniform', 'sequence-id', 'secondary-structure', 'hydrophobicity']);

/** The theme a part is painted with when `theme` is chosen. */
export function partTheme(part: StructurePart, theme: string): string {
  if (SMALL_MOLECULE_PARTS.includes(part) && POLYMER_THEMES.has(theme)) return 'element-symbol';
  return theme;
}

// ---- emphasis -----------------------------------------------------------------

/** A picked part of the entry. */
export type EmphasisTarget =
  | { kind: 'chain'; chain: string }
  | { kind: 'ligand'; compId: string }
  | { kind: 'residues'; chain: string; from: number; to: number };

/** The picked part, drawn in its own representation and colour over the rest. */
export interface Emphasis {
  target: EmphasisTarget;
  representation: RepresentationType;
  /** 0xrrggbb. */
  color: number;
  /** A label on the picked part. */
  label: boolean;
}

/** What an entry holds, for picking a part of it. */
export interface EntryContents {
  /** Chains by their author ID, with their polymer residue counts. */
  chains: { id: string; residues: number }[];
  /** Ligands by their component ID, with their names (empty when the file has none). */
  ligands: { id: string; name: string }[];
}

/**
 * A residue range typed as chain and numbers: "A:25-30", "A 25-30", "A:25",
 * "B:-3-4". Null when it is not one.
 */
export function parseResidueRange(text: string): Extract<EmphasisTarget, { kind: 'residues' }> | null {
  const m = /^\s*([A-Za-z0-9]+)\s*[: ]\s*(-?\d+)\s*(?:-\s*(-?\d+))?\s*$/.exec(text);
  if (!m) return null;
  const a = Number(m[2]);
  const b = m[3] === undefined ? a : Number(m[3]);
  return { kind: 'residues', chain: m[1]!, from: Math.min(a, b), to: Math.max(a, b) };
}

/** The label drawn on a picked part: chain and residues, or the ligand's ID. */
export function emphasisText(target: EmphasisTarget): string {
  switch (target.kind) {
    case 'chain':
      return target.chain;
    case 'ligand':
      return target.compId;
    case 'residues':
      return target.from === target.to
        ? `${target.chain}:${target.from}`
        : `${target.chain}:${target.from}-${target.to}`;
  }
}

// ---- what the controls ask of the viewer ------------------------------------------

/** The viewer operations the style controls use; the structure viewer implements them. */
export interface StructureStyling {
  /**
   * Paints every representation of the first component group with `theme`.
   * False (and nothing changed) when there are no component groups.
   */
  setColorTheme(theme: string): Promise<boolean>;
  setOutline(outline: OutlineSetting): void;
  applyDefaultRepresentation(color: ColorTheme): Promise<void>;
  applyCustomRepresentation(type: RepresentationType, color: ColorTheme): Promise<void>;
  /** Shows or hides the water; hidden unless asked. */
  setWater(shown: boolean): Promise<void>;
}

/** The viewer operations the emphasis control uses. */
export interface EmphasisStyling {
  contents(): EntryContents;
  /** Draws `emphasis` (none for null); false (and nothing drawn) when the picked part is empty. */
  setEmphasis(emphasis: Emphasis | null): Promise<boolean>;
}
