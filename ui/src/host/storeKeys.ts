// The keys of the host's local store. The table, the defaults and the keys
// whose writes notify the pages are declared in contract/contract.json and
// reach the pages through the generated module; here are the per-account keys.

import { STORE_KEY_PREFIXES } from '../generated/contract';

export {
  COMPUTED_DEFAULT_KEYS,
  NOTIFYING_KEYS,
  STORE_DEFAULTS,
  STORE_KEYS,
  type StoreKey,
  type StoreKeyName,
} from '../generated/contract';

/** The host's download counter of one account. */
export function downloadCountKey(accountId: string): `${typeof STORE_KEY_PREFIXES.downloadCount}${string}` {
  return `${STORE_KEY_PREFIXES.downloadCount}${accountId}`;
}

/** Whether one account has a password ("1"), remembered per account. */
export function passwordSetKey(accountId: string): `${typeof STORE_KEY_PREFIXES.accountPasswordSet}${string}` {
  return `${STORE_KEY_PREFIXES.accountPasswordSet}${accountId}`;
}
