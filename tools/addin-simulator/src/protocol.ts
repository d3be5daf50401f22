// Wire codes of the add-in link and decoders that put requests into words for
// the console.

// The tables below mirror the front end's (ui/src/addin/wire.ts) under the
// same names; test/wireTables.test.ts fails when the two drift apart.

/** Every message to the add-in starts with this. */
export const TO_ADDIN = '0';

/** Greetings: "2" + client kind. */
export const GREETING_HOST = '23';
export const GREETING_PAGE = '21';

/** Second character of a page message ("0" + code + payload). */
export const PAGE_CODE = {
  INSERT_THEME: '0',
  GET_SHAPE: '1',
  RANDOMIZE: '2',
  SELECTION: '3',
  UPDATE_LOGIN_STATUS: '4',
  INSERT_IMAGE: '7',
  ACTIVATE_WINDOW: '9',
  SET_VISIBLE_EDIT_TOOLS: 'b',
  SET_LANGUAGE: 'c',
  SET_QUICKTOOLS: 'd',
  GET_SLIDE: 'f',
  INSERT_IMAGE_FILE: 'h',
} as const;

/** Routes of the front end, for the console's route buttons. */
export const ROUTES = [
  '0',
  '1',
  '2',
  '3',
  '4',
  '5',
  '6',
  '7',
  'online_material',
  'uploader',
  'a1',
  'a2',
  'setting',
  'feedback',
  'about',
  'help',
];

const SORT = ['random order', 'ascending order', 'descending order'];
const uniform = (f: string) => (f === '1' ? ', evenly spaced' : '');

/** Describes a randomise payload (tab digit + tab data). */
export function describeRandomize(p: string): string {
  let m: RegExpExecArray | null;
  if ((m = /^0([012])([01])\(([^,]*),([^,]*),([^)]*)\)([012])([012])([01])$/.exec(p))) {
    const target = ['fill', 'line', 'text'][+m[1]];
    const range =
      m[2] === '0'
        ? 'any colour'
        : `${['hue', 'saturation', 'lightness'][+m[6]]} varied around HSL(${m[3]}, ${m[4]}, ${m[5]})`;
    return `randomise ${target} colour: ${range}, ${SORT[+m[7]]}${uniform(m[8])}`;
  }
  if ((m = /^1([0-3])\(([^,]*),([^)]*)\)([012])([01])$/.exec(p))) {
    const scheme = [
      'random width, fixed height',
      'fixed width, random height',
      'random width and height',
      'random width and height, ratio locked',
    ][+m[1]];
    return `randomise size: ${scheme}, from ${m[2]} to ${m[3]}, ${SORT[+m[4]]}${uniform(m[5])}`;
  }
  if ((m = /^2([012])([012])([01])$/.exec(p))) {
    return `randomise position: ${['horizontally', 'vertically', 'anywhere within the slide'][+m[1]]}, ${SORT[+m[2]]}${uniform(m[3])}`;
  }
  if ((m = /^([34])\(([^,]*),([^)]*)\)([012])([01])$/.exec(p))) {
    return `randomise ${m[1] === '3' ? 'angle' : 'transparency'}: from ${m[2]} to ${m[3]}, ${SORT[+m[4]]}${uniform(m[5])}`;
  }
  return `unreadable randomise request "${p}"`;
}

const CRITERIA = [
  'shape type',
  'fill type',
  'solid fill colour',
  'size',
  'line colour',
  'line weight',
  'text colour',
  'transparency',
];

/** Describes a selection payload. */
export function describeSelection(p: string): string {
  if (p === '1') return 'invert the selection';
  const m = /^0([01]{8})$/.exec(p);
  if (!m) return `unreadable selection request "${p}"`;
  const on = CRITERIA.filter((_, i) => m[1][i] === '1');
  return `select shapes with the same ${on.length ? on.join(', ') : '(no property)'}`;
}

const TOOLS = ['Palettes', 'Palette Generator', 'Randomizer', 'Smart Selection', 'Quick Tools', 'Floating Tools'];
const QUICK_TOOLS = [
  'Layer Adjustment',
  'Quick Resize',
  'Quick Align',
  'Shape Group',
  'Quick Rotate',
  '3D Rotate',
  'TBL',
];

function describeFlags(names: string[], flags: string): string {
  if (!/^[01]*$/.test(flags)) return `unreadable flags "${flags}"`;
  return names.map((n, i) => `${n}: ${flags[i] === '1' ? 'shown' : flags[i] === '0' ? 'hidden' : '?'}`).join(', ');
}

export const describeTools = (f: string) => describeFlags(TOOLS, f);
export const describeQuickTools = (f: string) => describeFlags(QUICK_TOOLS, f);

/** Splits an INSERT_IMAGE payload into the address and the size the page appended. */
export function splitInsertImage(payload: string): { address: string; width: number | null; height: number | null } {
  const m = /^(.*)\?width=([^&]*)&height=(.*)$/s.exec(payload);
  if (!m) return { address: payload, width: null, height: null };
  const num = (s: string) => (/^\d+$/.test(s) ? Number(s) : null);
  return { address: m[1], width: num(m[2]), height: num(m[3]) };
}
