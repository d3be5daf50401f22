import { describe, expect, it } from 'vitest';
import {
  columnOn,
  columnPositions,
  IMPRESS_APP_TYPE,
  joinFlags,
  offeredGroups,
  parseFlags,
  setColumn,
  setQuickTool,
  setTool,
  WPS_APP_TYPE,
  type Column,
  type ToolFlags,
} from './toolRules';

const flags = (tools: string, quick: string): ToolFlags => ({
  tools: parseFlags(tools, 6),
  quick: parseFlags(quick, 7),
});
const text = (f: ToolFlags) => [joinFlags(f.tools), joinFlags(f.quick)];
const switches = (f: ToolFlags, appType = '') =>
  (['color', 'select', 'quick'] as Column[]).map((c) => (columnOn(f, c, appType) ? 'on' : 'off')).join(' ');

describe('tool rules', () => {
  it.each([
    // name, tools, quickTools, action, tools after, quickTools after, switches after
    [
      'colour switch off',
      '111111',
      '1111111',
      (f: ToolFlags) => setColumn(f, 'color', false, ''),
      '001111',
      '1111111',
      'off on on',
    ],
    [
      'colour switch on',
      '001111',
      '1111111',
      (f: ToolFlags) => setColumn(f, 'color', true, ''),
      '111111',
      '1111111',
      'on on on',
    ],
    [
      'select switch off covers 2, 3 and 5',
      '111111',
      '1111111',
      (f: ToolFlags) => setColumn(f, 'select', false, ''),
      '110010',
      '1111111',
      'on off on',
    ],
    [
      'select switch off under "wps" leaves 5 alone',
      '111111',
      '1111111',
      (f: ToolFlags) => setColumn(f, 'select', false, WPS_APP_TYPE),
      '110011',
      '1111111',
      'on off on',
    ],
    [
      'quick switch off: all seven and position 4',
      '111111',
      '1111111',
      (f: ToolFlags) => setColumn(f, 'quick', false, ''),
      '111101',
      '0000000',
      'on on off',
    ],
    [
      'quick switch on: all seven and position 4',
      '111101',
      '0000000',
      (f: ToolFlags) => setColumn(f, 'quick', true, ''),
      '111111',
      '1111111',
      'on on on',
    ],
    [
      'one colour box off keeps the switch on',
      '111111',
      '1111111',
      (f: ToolFlags) => setTool(f, 0, false),
      '011111',
      '1111111',
      'on on on',
    ],
    [
      'last colour box off turns the switch off',
      '011111',
      '1111111',
      (f: ToolFlags) => setTool(f, 1, false),
      '001111',
      '1111111',
      'off on on',
    ],
    [
      'a box ticked again turns its switch on',
      '001111',
      '1111111',
      (f: ToolFlags) => setTool(f, 1, true),
      '011111',
      '1111111',
      'on on on',
    ],
    [
      'last select box off (floating tools)',
      '110001',
      '1111111',
      (f: ToolFlags) => setTool(f, 5, false),
      '110000',
      '1111111',
      'on off on',
    ],
    [
      'all quick tools off: position 4 "0"',
      '111111',
      '0000001',
      (f: ToolFlags) => setQuickTool(f, 6, false),
      '111101',
      '0000000',
      'on on off',
    ],
    [
      'one quick tool on again: position 4 "1"',
      '111101',
      '0000000',
      (f: ToolFlags) => setQuickTool(f, 2, true),
      '111111',
      '0010000',
      'on on on',
    ],
    [
      'a quick tool off with others left on',
      '111111',
      '1111111',
      (f: ToolFlags) => setQuickTool(f, 0, false),
      '111111',
      '0111111',
      'on on on',
    ],
  ])('%s', (name, tools, quick, action, toolsAfter, quickAfter, switchesAfter) => {
    const before = flags(tools, quick);
    const after = action(before);
    expect(text(after)).toEqual([toolsAfter, quickAfter]);
    expect(switches(after, name.includes('wps') ? WPS_APP_TYPE : '')).toBe(switchesAfter);
    // The rules never change the flags they were given.
    expect(text(before)).toEqual([tools, quick]);
  });

  it.each([
    // stored text, count, read back
    ['010101', 6, '010101'],
    ['', 6, '111111'],
    ['0', 7, '0111111'],
    ['00x0000', 7, '0010000'],
    ['0000000999', 7, '0000000'],
  ])('reads %j as %s positions: %s', (stored, count, expected) => {
    expect(joinFlags(parseFlags(stored, count))).toBe(expected);
  });

  it('shows a switch from its column only', () => {
    expect(switches(flags('000001', '0000000'))).toBe('off on off');
    // Under "wps" the hidden floating tools do not keep the select switch on.
    expect(switches(flags('000001', '0000000'), WPS_APP_TYPE)).toBe('off off off');
    expect(switches(flags('000010', '0000001'))).toBe('off off on');
  });

  it.each([
    // app type, floating tools offered, quick tools offered, select column positions
    ['', true, true, [2, 3, 5]],
    ['powerpoint', true, true, [2, 3, 5]],
    [WPS_APP_TYPE, false, true, [2, 3]],
    [IMPRESS_APP_TYPE, false, false, [2, 3]],
  ])('under app type %j offers floating tools %s, quick tools %s', (appType, floating, quick, select) => {
    expect(offeredGroups(appType)).toEqual({ floatingTools: floating, quickTools: quick });
    expect(columnPositions('select', appType)).toEqual(select);
  });
});
