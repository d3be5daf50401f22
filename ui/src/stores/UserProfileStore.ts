import { makeAutoObservable, runInAction } from 'mobx';
import { invoke, logError, STORE_KEYS } from '../host';
import i18n from '../i18n';
import { accountService, failureText, parseJsonBody } from '../services';

/** The profile record as the account service sends it. */
export interface ProfileProps {
  nickname: string | null;
  email: string | null;
  phone_number: string | null;
  wechat_unionid: string | null;
  headimg_key: string | null;
  headimgurl: string | null;
  first_name: string | null;
  last_name: string | null;
  sex: string | null;
  birthday: string | null;
  institution: string | null;
  research_field: string | null;
  country: string | null;
  province: string | null;
  city: string | null;
}

export function emptyProfile(): ProfileProps {
  return {
    nickname: null,
    email: null,
    phone_number: null,
    wechat_unionid: null,
    headimg_key: null,
    headimgurl: '',
    first_name: null,
    last_name: null,
    sex: null,
    birthday: null,
    institution: null,
    research_field: null,
    country: null,
    province: null,
    city: null,
  };
}

/** A failure whose text is shown as is; `String(err)` gives the text alone. */
export class ProfileError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'ProfileError';
  }
  override toString(): string {
    return this.message;
  }
}

const SCOPE = 'profile-store';

/**
 * The signed-in token and the user's profile, one per window. Observable:
 * components wrapped in `observer` redraw when either changes.
 */
export class UserProfileStore {
  token = '';
  fetchAtLeastOnce = false;
  /** The last reply of "/profiles/"; may be an error object of the service. */
  profile: ProfileProps = emptyProfile();

  constructor() {
    makeAutoObservable(this, {}, { autoBind: true });
  }

  /** Sets the token and fetches the profile for it without waiting. */
  SetToken(token: string): void {
    this.token = token;
    // The failure is logged by the fetch itself.
    this.FetchUserProfile().catch(() => undefined);
  }

  getToken(): string {
    return this.token;
  }

  async FetchUserProfile(): Promise<ProfileProps> {
    let body: unknown;
    try {
      const reply = await accountService.send('GET', '/profiles/', { token: this.token });
      body = parseJsonBody(reply.body);
      if (body === undefined || body === null) throw new Error(`empty reply (status ${reply.status})`);
      if (typeof body !== 'object' || Array.isArray(body)) throw new Error(`reply is not a record: ${reply.body}`);
    } catch (err) {
      logError(SCOPE, 'fetching the profile failed', err);
      throw new ProfileError(i18n.t('Fetch failed'));
    }
    const profile = body as ProfileProps;
    runInAction(() => {
      this.profile = profile;
      this.fetchAtLeastOnce = true;
    });
    if (profile.headimg_key) {
      invoke('set_store', { key: STORE_KEYS.headImgUrl, value: profile.headimgurl ?? '' }).catch((err: unknown) =>
        logError(SCOPE, `storing ${STORE_KEYS.headImgUrl} failed`, err),
      );
    }
    return profile;
  }

  /** Sends `fields`; once the service has answered, whatever it said, they replace those of `profile`. */
  async UpdateUserProfile(fields: Partial<ProfileProps>): Promise<true> {
    try {
      await accountService.send('POST', '/profiles/', { token: this.token, json: fields });
    } catch (err) {
      logError(SCOPE, 'updating the profile failed', err);
      throw new ProfileError(failureText(err));
    }
    runInAction(() => {
      this.profile = { ...this.profile, ...fields };
    });
    return true;
  }
}
