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
