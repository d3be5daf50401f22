/** Sub-pages of the account page. */
export const AccountPage = {
  LOGIN: 0,
  REGISTER: 1,
  FORGET_PWD: 2,
  SET_PWD: 3,
  WECHAT_LOGIN: 4,
} as const;
export type AccountPage = (typeof AccountPage)[keyof typeof AccountPage];

/** Where the title bar's back arrow leads from each sub-page; absent means nowhere. */
export const BACK_TARGET: Partial<Record<AccountPage, AccountPage>> = {
  [AccountPage.REGISTER]: AccountPage.LOGIN,
  [AccountPage.FORGET_PWD]: AccountPage.LOGIN,
  [AccountPage.SET_PWD]: AccountPage.FORGET_PWD,
};

/**
 * The title bar's back action on `page`: every sub-page but the sign-in one
 * shows the arrow; it moves to the page's back target, if it has one.
 */
export function backAction(page: AccountPage, setPage: (page: AccountPage) => void): (() => void) | undefined {
  if (page === AccountPage.LOGIN) return undefined;
  return () => {
    const target = BACK_TARGET[page];
    if (target !== undefined) setPage(target);
  };
}

/** Heading under the title bar of each sub-page. */
export const SUBPAGE_HEADING: Record<AccountPage, string> = {
  [AccountPage.LOGIN]: 'Welcome',
  [AccountPage.REGISTER]: 'Welcome',
  [AccountPage.FORGET_PWD]: 'Retrieve password',
  [AccountPage.SET_PWD]: 'Reset password',
  [AccountPage.WECHAT_LOGIN]: 'Welcome',
};

/** Seconds the code button waits before another code can be asked for. */
export const COUNTDOWN = 60;

/** Size of the account window, in logical pixels. */
export const width = 365.63;
export const height = 485.63;
