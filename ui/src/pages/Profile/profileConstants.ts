/** Size of the profile window, in logical pixels. */
export const width = 847;
export const height = 418;

/** Seconds the profile page's code buttons wait before another code may be asked for. */
export const COUNTDOWN = 15;

/** Sub-panels of the accounts panel. */
export const ACCOUNTS_MENU = {
  SET_PASSWORD: 0,
  SET_PHONE: 1,
  SET_EMAIL: 2,
  SET_THIRD_PARTY_ACCOUNT: 3,
  SET_ACCOUNTS_PAGE: 4,
} as const;
export type AccountsMenu = (typeof ACCOUNTS_MENU)[keyof typeof ACCOUNTS_MENU];

/** Share of the window's width taken by the menu column. */
export const MENU_WIDTH = '23.48%';

/** The profile page's notices sit this far above the window's lower edge and close after 2 seconds. */
export const NOTICE_BOTTOM_PX = 30;
export const NOTICE_DURATION_MS = 2000;
