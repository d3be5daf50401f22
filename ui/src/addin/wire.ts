// The add-in's wire format as the pages speak it: the code tables, a builder
// for every message a page sends and one parser for every message a page
// receives. Nothing outside this file writes a wire code as a literal.

/** Direction prefix: every message to the add-in starts with RECEIVE. */
export const COMM_GENERAL_COMMAND = {
  RECEIVE: '0',
  SEND: '1',
} as const;

/** What a page sends right after its connection opens ("2" greeting, "1" a page). */
export const PAGE_GREETING = '21';

/** Commands the add-in sends to the host (first character). */
export const COMM_MAIN_COMMAND = {
  SHOW: '0',
  HIDE: '1',
  QUIT: '2',
  GET_LOGIN_STATUS: '3',
  LOGOUT: '4',
  SET_LANGUAGE: '5',
  GET_STORE: '6',
  GET_WINDOW_HANDLE: '7',
  MINIMIZE: '8',
  RESOTRE: '9',
  CONFIRM_DOWNLOAD: 'a',
} as const;

/** Commands sent to the add-in, after the RECEIVE prefix. */
export const COMM_VSTO_COMMAND = {
  INSERT_THEME: '0',
  GET_SHAPE: '1',
  RANDOMIZE: '2',
  RANDOMIZE_COLOR: '0',
  RANDOMIZE_SIZE: '1',
  RANDOMIZE_POSITION: '2',
  RANDOMIZE_ANGLE: '3',
  RANDOMIZE_TRANSPARENCY: '4',
  SELECTION: '3',
  SELECTINO_SMART_SELECTION: '0',
  SELECTION_INVERT_SELECTION: '1',
  UPDATE_LOGIN_STATUS: '4',
  UPDATE_LOGIN_TRUE: '1',
  UPDATE_LOGIN_FALSE: '0',
  RETURN_GET_STORE: '5',
  RETURN_GET_WINDOW_HANDLE: '6',
  INSERT_IMAGE: '7',
  DRAG_IMAGE: '8',
  ACTIVATE_WINDOW: '9',
  SET_IMAGE_SIZE: 'a',
  SET_VISIBLE_EDIT_TOOLS: 'b',
  SET_LANGUAGE: 'c',
  SET_QUICKTOOLS: 'd',
  RETURN_COUNT: 'e',
  GET_SLIDE: 'f',
  INSERT_IMAGE_FILE: 'h',
} as const;

/** A message to the add-in: the RECEIVE prefix, then the code and its payload. */
export function toAddin(code: string, payload = ''): string {
  return COMM_GENERAL_COMMAND.RECEIVE + code + payload;
}

const V = COMM_VSTO_COMMAND;
const bits = (flags: readonly boolean[]): string => flags.map((f) => (f ? '1' : '0')).join('');

/** Randomiser tabs, by the digit that selects them on the wire. */
export type RandomizeTab =
  | typeof V.RANDOMIZE_COLOR
  | typeof V.RANDOMIZE_SIZE
  | typeof V.RANDOMIZE_POSITION
  | typeof V.RANDOMIZE_ANGLE
  | typeof V.RANDOMIZE_TRANSPARENCY;

/** Builders of every message a page sends to the add-in. */
export const toAddinMessage = {
  /** Theme colours: at most the first six, joined by ",". */
  insertTheme: (colors: readonly string[]): string => toAddin(V.INSERT_THEME, colors.slice(0, 6).join(',')),
  getShape: (): string => toAddin(V.GET_SHAPE),
  randomize: (tab: RandomizeTab, params: string): string => toAddin(V.RANDOMIZE, tab + params),
  /** Smart selection with its eight criteria flags, in wire order. */
  smartSelection: (flags: readonly boolean[]): string =>
    toAddin(V.SELECTION, V.SELECTINO_SMART_SELECTION + bits(flags)),
  invertSelection: (): string => toAddin(V.SELECTION, V.SELECTION_INVERT_SELECTION),
  loginStatus: (signedIn: boolean): string =>
    toAddin(V.UPDATE_LOGIN_STATUS, signedIn ? V.UPDATE_LOGIN_TRUE : V.UPDATE_LOGIN_FALSE),
  /** An image by address, with its natural size appended as "?width=..&height=..". */
  insertImage: (url: string, width: number, height: number): string =>
    toAddin(V.INSERT_IMAGE, `${url}?width=${width}&height=${height}`),
  activateWindow: (): string => toAddin(V.ACTIVATE_WINDOW),
  setVisibleEditTools: (flags: readonly boolean[]): string => toAddin(V.SET_VISIBLE_EDIT_TOOLS, bits(flags)),
  /** "1" Chinese, "0" any other language. */
  setLanguage: (lang: string): string => toAddin(V.SET_LANGUAGE, lang === 'zh' ? '1' : '0'),
  setQuickTools: (flags: readonly boolean[]): string => toAddin(V.SET_QUICKTOOLS, bits(flags)),
  getSlide: (): string => toAddin(V.GET_SLIDE),
  /** An image file just saved on this machine. */
  insertImageFile: (path: string): string => toAddin(V.INSERT_IMAGE_FILE, path),
} as const;

/** Selection state the add-in reports after a selection request. */
export const SelectionState = { NONE: 0, SELECTED: 1, SMART_DONE: 2 } as const;
export type SelectionState = (typeof SelectionState)[keyof typeof SelectionState];

/** A message from the add-in to a page, read. */
export type AddinMessage =
  /** "0" + path of a PNG: the selected shape's picture, or a pushed image. */
  | { kind: 'picture'; path: string }
  /** "0" + slide path + "!" + PNG path: the answer to GET_SLIDE. */
  | { kind: 'slide'; slidePath: string; picturePath: string }
  /** "1"/"4" + route for the main/secondary window, or "a..." as "/" + message for either. */
  | { kind: 'route'; window: 'main' | 'secondary' | 'any'; route: string }
  /** "2" + state digit. */
  | { kind: 'selection'; state: SelectionState }
  /** Any text with "catalog" in it: the first character is a material category. */
  | { kind: 'category'; category: string }
  | { kind: 'unknown'; text: string };

const CATALOG = 'catalog';

/** What the reading page expects besides the messages every page gets. */
export interface ParseContext {
  /**
   * The page asked for a shape or slide picture: a "0" + path text is that
   * answer even when the path contains "catalog" (a folder or file name),
   * which would otherwise make it a category message.
   */
  shapeAnswer?: boolean;
}

/** Reads one message from the add-in. Nothing here throws; unknown texts come back as 'unknown'. */
export function parseAddinMessage(text: string, context: ParseContext = {}): AddinMessage {
  const pictureAnswer = context.shapeAnswer === true && text.length > 1 && text.charAt(0) === '0';
  if (text.includes(CATALOG) && !pictureAnswer) return { kind: 'category', category: text.charAt(0) };
  const head = text.charAt(0);
  const rest = text.slice(1);
  switch (head) {
    case '0': {
      if (rest === '') break;
      const bang = rest.indexOf('!');
      if (bang < 0) return { kind: 'picture', path: rest };
      return { kind: 'slide', slidePath: rest.slice(0, bang), picturePath: rest.slice(bang + 1) };
    }
    case '1':
      return { kind: 'route', window: 'main', route: rest };
    case '4':
      return { kind: 'route', window: 'secondary', route: rest };
    case 'a':
      return { kind: 'route', window: 'any', route: '/' + text };
    case '2': {
      const state = Number(rest);
      if (rest.length === 1 && (state === 0 || state === 1 || state === 2)) {
        return { kind: 'selection', state: state as SelectionState };
      }
      break;
    }
  }
  return { kind: 'unknown', text };
}
