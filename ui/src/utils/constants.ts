// Constants shared by the pages: theme colours, layout ratios, the add-in
// link address and its message codes, service addresses.

import { hostConfig } from '../host';

// ---- theme -------------------------------------------------------------------

export const PRIMARY_MAIN = '#0052D9';
export const SECONDARY_MAIN = '#F74C43';
export const TEXT_SECONDARY = '#898787';

// ---- layout ------------------------------------------------------------------

// The pages were laid out on a 1366 x 768 screen; sizes that follow the
// screen are written as a reference size times one of these ratios.
export const deviceWidth: number = typeof window !== 'undefined' ? window.screen.width : 0;
export const deviceHidth: number = typeof window !== 'undefined' ? window.screen.height : 0;
export const ratioWidth = deviceWidth / 1366;
export const ratioHeight = deviceHidth / 768;

// ---- add-in link -------------------------------------------------------------

/** Host of the add-in's WebSocket server, as the host configures it. */
export function MY_ADDR(): string {
  return hostConfig().addinHost;
}

/** Port of the add-in's WebSocket server, as the host configures it. */
export function SERVER_PORT(): number {
  return hostConfig().addinPort;
}

/** The address every page connection to the add-in opens. */
export function addinLinkUrl(): string {
  return `ws://${MY_ADDR()}:${SERVER_PORT()}`;
}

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

// ---- services ----------------------------------------------------------------

/** Base address of the account service. */
export function BASE_ADDR(): string {
  return hostConfig().accountBase;
}

/** Base address of the material service. */
export function MATERIAL_ADDR(): string {
  return hostConfig().materialBase;
}

/** Public echo endpoint probed by the offline watcher. */
export function ECHO_ADDR(): string {
  return hostConfig().echoUrl;
}

/** The front end's own version, sent by the sign-in requests. */
export const FRONTEND_VERSION = '1.3.2';

// ---- passwords ---------------------------------------------------------------

/**
 * Parameters of the password derivation. The account service stores the
 * derived text, so these must match it; the salt is public by design.
 */
export const Encryption = {
  SALT: 'R7KQ3ZT8PWD2MXV4N',
  ITER_TIMES: 12000,
} as const;
