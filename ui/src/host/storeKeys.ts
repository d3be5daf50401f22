// The keys of the host's local store, as the pages name them. Every page,
// hook and store reads and writes the store through these names; the host
// keeps the same table (store/Keys.h). NOTIFYING_KEYS and STORE_DEFAULTS are
// copies of two host tables that the host's tests compare with its own, so
// they stay written as plain literals in this shape.

export const STORE_KEYS = {
  token: 'token',
  accountId: 'accountId',
  /** The account whose password the keychain holds. */
  emailOrPhone: 'email_or_phone',
  /** Never stored: get_store and delete_store route it to the keychain. */
  password: 'password',
  /** The pages' language. */
  language: 'language',
  /** The add-in's language. */
  lang: 'lang',
  tools: 'tools',
  quickTools: 'quickTools',
  cache: 'cache',
  onTopMain: 'onTopMain',
  onTopSecondary: 'onTopSecondary',
  passwordSet: 'passwordSet',
  headImgUrl: 'headimgurl',
  appType: 'app_type',
} as const;
export type StoreKey = (typeof STORE_KEYS)[keyof typeof STORE_KEYS];

/** The host's download counter of one account. */
export function downloadCountKey(accountId: string): string {
  return `downloaded_count-${accountId}`;
}

/** Whether one account has a password ("1"), remembered per account. */
export function passwordSetKey(accountId: string): string {
  return `${STORE_KEYS.passwordSet}-${accountId}`;
}

/** The date of one account's first download. */
export function firstDownloadDateKey(accountId: string): string {
  return `first_download_date-${accountId}`;
}

// Keys whose writes the host announces with "get-store".
export const NOTIFYING_KEYS = new Set([
  'token',
  'tools',
  'cache',
  'accountId',
  'onTopMain',
  'onTopSecondary',
  'language',
  'quickTools',
  'passwordSet',
]);

// What the host's get_store answers for an absent key; any other key gives "".
export const STORE_DEFAULTS: Record<string, string> = {
  language: 'zh',
  tools: '111111',
  quickTools: '1111111',
  cache: 'C:\\Users\\user\\AppData\\Local\\LUMORA',
  onTopMain: '1',
  onTopSecondary: '1',
  passwordSet: '0',
};
