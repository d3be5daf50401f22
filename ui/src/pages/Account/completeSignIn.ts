// The steps every way of signing in ends with (password, code, registration,
// WeChat): hide the window, store the sign-in, make sure the account's
// download counter exists, tell the add-in, load the profile, and hand the
// focus back to the presentation.

import { currentWindow, downloadCountKey, invoke, logError, STORE_KEYS } from '../../host';
import type { UserProfileStore } from '../../stores';
import { COMM_VSTO_COMMAND, toAddin } from '../../addin/wire';
import type { SignInCredentials } from './accountService';

export interface SignInDeps {
  /** Sends a message to the add-in, queued until the connection is open. */
  send: (message: string) => void;
  store: UserProfileStore;
}

/**
 * Runs the sign-in completion; a store failure rejects (the caller logs and
 * shows it). Every sign-in way of the account page ends here, so the store
 * steps can move behind one host command without touching the forms.
 */
export async function completeSignIn(
  { token, accountId }: SignInCredentials,
  { send, store }: SignInDeps,
): Promise<void> {
  // A window that cannot be hidden must not stop the sign-in itself.
  await currentWindow()
    .hide()
    .catch((err: unknown) => logError('sign-in', 'hiding the window failed', err));
  await invoke('set_store', { key: STORE_KEYS.token, value: token });
  await invoke('set_store', { key: STORE_KEYS.accountId, value: accountId });
  const counterKey = downloadCountKey(accountId);
  const count = await invoke('get_store', { key: counterKey });
  if (count === '') await invoke('set_store', { key: counterKey, value: '0' });
  send(toAddin(COMM_VSTO_COMMAND.UPDATE_LOGIN_STATUS, COMM_VSTO_COMMAND.UPDATE_LOGIN_TRUE));
  store.SetToken(token);
  send(toAddin(COMM_VSTO_COMMAND.ACTIVATE_WINDOW));
}
