import type { AccountPage } from './accountConstants';
import type { SingleRun } from '../../hooks/useSingleRun';
import type { SignInCredentials } from './accountService';

/** What the account page gives every sub-page form. */
export interface AccountFormProps {
  /** Opens the page's error notice with `text`. */
  setErr: (text: string) => void;
  /** Opens the page's success notice with `text`. */
  setSuccess: (text: string) => void;
  setPage: (page: AccountPage) => void;
  /** The sign-in completion, over the page's add-in connection. */
  signIn: (credentials: SignInCredentials) => Promise<void>;
  /**
   * The page's one sign-in guard: every form's sign-in runs through it, so a
   * sign-in still running when the user switches forms blocks a second one.
   */
  signInRun: SingleRun;
}

/** The two LOGIN forms also switch to each other. */
export interface LoginFormProps extends AccountFormProps {
  changeType: () => void;
}
