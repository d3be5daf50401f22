import type { ProfileProps } from '../../stores';

/** What the accounts panel gives each of its sub-panel forms. */
export interface ProfileFormProps {
  profile: ProfileProps;
  /** The signed-in token. */
  token: string;
  /** Back to the main view of the panel. */
  close: () => void;
  /** Fetches the profile again; failures are logged by the store. */
  refreshProfile: () => void;
}
