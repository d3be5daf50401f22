import { createContext, useContext } from 'react';
import { provideToken } from '../services';
import { UserProfileStore } from './UserProfileStore';

export { UserProfileStore, emptyProfile, ProfileError, type ProfileProps } from './UserProfileStore';

/** The one profile store of this window. */
export const defaultStore = new UserProfileStore();

// Every service call of this window signs with the token of its profile store.
provideToken(() => defaultStore.token);

export const ProfileContext = createContext<UserProfileStore>(defaultStore);

/** The window's profile store, from `ProfileContext`. */
export function useProfileStore(): UserProfileStore {
  return useContext(ProfileContext);
}
