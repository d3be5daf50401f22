// The steps every way of signing in ends with (password, code, registration,
// WeChat): hide the window, store the sign-in, make sure the account's
// download counter exists, tell the add-in, load the profile, and hand the
// focus back to the presentation.

import { currentWindow, invoke, logError } from '../../host';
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
 * shows it). Every sign-in way of the account page ends here.
 */
export async function completeSignIn(
  { token, accountId, account }: SignInCredentials,
  { send, store }: SignInDeps,
): Promise<void> {
  // A window that cannot be hidden must not stop the sign-in itself.
  await currentWindow()
    .hide()
    .catch((err: unknown) => logError('sign-in', 'hiding the window failed', err));
  // The host stores the sign-in and starts the account's download counter;
  // told which account signed in, it forgets another account's saved password.
  await invoke(
    'complete_sign_in',
    account === undefined ? { token, accountId } : { token, accountId, emailOrPhone: account },
  );
  send(toAddin(COMM_VSTO_COMMAND.UPDATE_LOGIN_STATUS, COMM_VSTO_COMMAND.UPDATE_LOGIN_TRUE));
  store.SetToken(token);
  send(toAddin(COMM_VSTO_COMMAND.ACTIVATE_WINDOW));
}
