// Which tools the add-in shows: the store keys "tools" (six editing tools by
// position) and "quickTools" (seven quick tools), and the rules that tie the
// page's column switches and boxes to them. Pure functions over flag lists.

export const TOOL_COUNT = 6;
export const QUICK_TOOL_COUNT = 7;

/** Positions in "tools". */
export const Tool = {
  PALETTES: 0,
  PALETTE_GENERATOR: 1,
  RANDOMIZER: 2,
  SMART_SELECTION: 3,
  /** The quick tools as a group: on while any quick tool is on. */
  QUICK_TOOLS: 4,
  FLOATING_TOOLS: 5,
} as const;

/** Labels (string-table keys) of the boxes, by position in "tools". */
export const TOOL_LABELS: Record<number, string> = {
  [Tool.PALETTES]: 'Palettes',
  [Tool.PALETTE_GENERATOR]: 'Palette Generator',
  [Tool.RANDOMIZER]: 'Randomizer',
  [Tool.SMART_SELECTION]: 'Smart Selection',
  [Tool.FLOATING_TOOLS]: 'Floating Tools',
};

/** Labels of the quick tools, by position in "quickTools". */
export const QUICK_TOOL_LABELS = [
  'Layer Adjustment',
  'Quick Resize',
  'Quick Align',
  'Shape Group',
  'Quick Rotate',
  '3D Rotate',
  'TBL',
] as const;

/** Presentation program types ("app_type") whose add-in lacks some tool groups. */
export const WPS_APP_TYPE = 'wps';
export const IMPRESS_APP_TYPE = 'impress';

/**
 * The tool groups the connected program's add-in offers: the floating tools
 * and the quick tools belong to the PowerPoint add-in; "wps" has no floating
 * tools, Impress neither of the two.
 */
export function offeredGroups(appType: string): { floatingTools: boolean; quickTools: boolean } {
  return {
    floatingTools: appType !== WPS_APP_TYPE && appType !== IMPRESS_APP_TYPE,
    quickTools: appType !== IMPRESS_APP_TYPE,
  };
}

export interface ToolFlags {
  tools: boolean[];
  quick: boolean[];
}

export type Column = 'color' | 'select' | 'quick';

/** The "tools" positions a column's switch and boxes stand for ("quick" has its own list). */
export function columnPositions(column: Exclude<Column, 'quick'>, appType: string): number[] {
  if (column === 'color') return [Tool.PALETTES, Tool.PALETTE_GENERATOR];
  const select: number[] = [Tool.RANDOMIZER, Tool.SMART_SELECTION];
  // Where the floating tools are not offered their box is hidden, and the
  // column's switch leaves their stored choice alone.
  if (offeredGroups(appType).floatingTools) select.push(Tool.FLOATING_TOOLS);
  return select;
}

/**
 * Reads a stored flag string character by character. A missing position or
 * a character other than "0" and "1" counts as shown, which is the default.
 */
export function parseFlags(text: string, count: number): boolean[] {
  const flags: boolean[] = [];
  for (let i = 0; i < count; i++) flags.push(text.charAt(i) !== '0');
  return flags;
}

/** The stored form: one "1" or "0" per position. */
export function joinFlags(flags: readonly boolean[]): string {
  return flags.map((f) => (f ? '1' : '0')).join('');
}

/** Whether a column's switch shows on: any of its boxes is on. */
export function columnOn(flags: ToolFlags, column: Column, appType: string): boolean {
  if (column === 'quick') return flags.quick.some(Boolean);
  return columnPositions(column, appType).some((p) => flags.tools[p]);
}

/** A column switch turned on or off: every box of the column follows it. */
export function setColumn(flags: ToolFlags, column: Column, on: boolean, appType: string): ToolFlags {
  const tools = [...flags.tools];
  if (column === 'quick') {
    tools[Tool.QUICK_TOOLS] = on;
    return { tools, quick: flags.quick.map(() => on) };
  }
  for (const p of columnPositions(column, appType)) tools[p] = on;
  return { tools, quick: [...flags.quick] };
}

/** One box of the first two columns ticked or unticked. */
export function setTool(flags: ToolFlags, position: number, on: boolean): ToolFlags {
  const tools = [...flags.tools];
  tools[position] = on;
  return { tools, quick: [...flags.quick] };
}

/** One quick tool ticked or unticked; the group position follows whether any is left on. */
export function setQuickTool(flags: ToolFlags, index: number, on: boolean): ToolFlags {
  const quick = [...flags.quick];
  quick[index] = on;
  const tools = [...flags.tools];
  tools[Tool.QUICK_TOOLS] = quick.some(Boolean);
  return { tools, quick };
}
