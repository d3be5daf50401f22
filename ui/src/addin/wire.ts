// The add-in's wire format as the pages speak it: a builder for every message
// a page sends and one parser for every message a page receives. The codes
// themselves are declared in contract/contract.json (the generated module);
// nothing outside this file and that declaration writes a wire code.

import { ADDIN_TO_PAGE, COMM_GENERAL_COMMAND, COMM_VSTO_COMMAND } from '../generated/contract.js';

export { COMM_GENERAL_COMMAND, COMM_VSTO_COMMAND, PAGE_GREETING } from '../generated/contract.js';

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

const P = ADDIN_TO_PAGE;

/** What the reading page expects besides the messages every page gets. */
export interface ParseContext {
  /**
   * The page asked for a shape or slide picture: a "0" + path text is that
   * answer even when the path contains "catalog" (a folder or file name),
   * which would otherwise make it a category message.
   */
  shapeAnswer?: boolean;
}

/** The first character of the add-in's route messages for `window`. */
export function routePrefix(window: 'main' | 'secondary'): string {
  return window === 'main' ? P.ROUTE_MAIN : P.ROUTE_SECONDARY;
}

/** Reads one message from the add-in. Nothing here throws; unknown texts come back as 'unknown'. */
export function parseAddinMessage(text: string, context: ParseContext = {}): AddinMessage {
  const pictureAnswer = context.shapeAnswer === true && text.length > 1 && text.charAt(0) === P.PICTURE;
  if (text.includes(P.CATALOG) && !pictureAnswer) return { kind: 'category', category: text.charAt(0) };
  const head = text.charAt(0);
  const rest = text.slice(1);
  switch (head) {
    case P.PICTURE: {
      if (rest === '') break;
      const bang = rest.indexOf(P.SLIDE_SEPARATOR);
      if (bang < 0) return { kind: 'picture', path: rest };
      return { kind: 'slide', slidePath: rest.slice(0, bang), picturePath: rest.slice(bang + 1) };
    }
    case P.ROUTE_MAIN:
      return { kind: 'route', window: 'main', route: rest };
    case P.ROUTE_SECONDARY:
      return { kind: 'route', window: 'secondary', route: rest };
    case P.ROUTE_DOWNLOAD:
      return { kind: 'route', window: 'any', route: '/' + text };
    case P.SELECTION_STATE: {
      const state = Number(rest);
      if (rest.length === 1 && (state === 0 || state === 1 || state === 2)) {
        return { kind: 'selection', state: state as SelectionState };
      }
      break;
    }
  }
  return { kind: 'unknown', text };
}
