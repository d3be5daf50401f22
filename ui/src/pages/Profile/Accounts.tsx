import Box from '@mui/material/Box';
import Button from '@mui/material/Button';
import Divider from '@mui/material/Divider';
import Typography from '@mui/material/Typography';
import { observer } from 'mobx-react-lite';
import { useCallback, useEffect, useState, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { WechatMark } from '../../components/WechatMark';
import { BindWechatForm } from './BindWechatForm';
import { ChangeContactForm } from './ChangeContactForm';
import { ChangePasswordForm } from './ChangePasswordForm';
import { profileNotice } from './notices';
import { maskStoredNumber } from './phone';
import { isPasswordSet, unbindWechat } from './profileService';
import type { ProfileFormProps } from './types';
import { invoke, logError, passwordSetKey, STORE_KEYS, type StoreKeyName } from '../../host';
import { chooseTmpUid } from '../../hooks/useQrWindowPolling';
import { useProfileStore } from '../../stores';
import { ACCOUNTS_MENU, type AccountsMenu } from './profileConstants';
import { AvatarButton } from './AvatarButton';

const SCOPE = 'accounts';

/**
 * The signed-in account's own "passwordSet" key; null while no account id is
 * stored. A yes is read only from there: the plain "passwordSet" key, still
 * written, cannot say which account it was written for.
 */
async function ownPasswordSetKey(): Promise<StoreKeyName | null> {
  const accountId = await invoke('get_store', { key: STORE_KEYS.accountId });
  return accountId ? passwordSetKey(accountId) : null;
}

async function rememberPasswordSet(): Promise<void> {
  const own = await ownPasswordSetKey();
  if (own !== null) await invoke('set_store', { key: own, value: '1' });
  await invoke('set_store', { key: STORE_KEYS.passwordSet, value: '1' });
}

/** Pause between "Unbind" and its request. */
export const UNBIND_DELAY_MS = 100;

function Row({ id, label, value, action }: { id: string; label: ReactNode; value: ReactNode; action: ReactNode }) {
  return (
    <Box data-row={id} sx={{ display: 'flex', alignItems: 'center', gap: 2, py: 0.75, fontSize: 14 }}>
      <Box sx={{ width: 90, color: 'text.secondary', display: 'flex', alignItems: 'center', gap: 0.5 }}>{label}</Box>
      <Box data-value sx={{ flex: 1, overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap' }}>
        {value}
      </Box>
      {action}
    </Box>
  );
}

function Heading({ children }: { children: ReactNode }) {
  return (
    <Typography component="h2" sx={{ fontSize: 15, fontWeight: 600, mt: 1.5, mb: 0.5 }}>
      {children}
    </Typography>
  );
}

/**
 * The accounts panel: the avatar and nickname, the account security rows
 * (password, phone, e-mail), the WeChat binding row, and the sub-panels
 * that change each of them.
 */
export const Accounts = observer(function Accounts() {
  const { t } = useTranslation();
  const store = useProfileStore();
  const { profile, token } = store;
  const [menu, setMenu] = useState<AccountsMenu>(ACCOUNTS_MENU.SET_ACCOUNTS_PAGE);
  const [passwordSet, setPasswordSet] = useState(false);
  const [binding, setBinding] = useState(false);
  const [unbinding, setUnbinding] = useState(false);
  // The id of this panel's unbind calls.
  const [tmpUid] = useState(chooseTmpUid);

  const refreshProfile = useCallback(() => {
    store.FetchUserProfile().catch(() => undefined);
  }, [store]);

  useEffect(() => {
    refreshProfile();
  }, [refreshProfile]);

  // Is there a password? The store remembers a yes for each account (another
  // account on this machine must not show "Set"); otherwise the service is asked.
  useEffect(() => {
    setPasswordSet(false);
    // Without a token the stored account id may be the one signed out.
    if (token === '') return;
    let live = true;
    void (async () => {
      try {
        const own = await ownPasswordSetKey();
        if (own !== null && (await invoke('get_store', { key: own })) === '1') {
          if (live) setPasswordSet(true);
          return;
        }
        if (!(await isPasswordSet(token))) return;
        if (live) setPasswordSet(true);
        await rememberPasswordSet();
      } catch (err) {
        logError(SCOPE, 'the password check failed', err);
      }
    })();
    return () => {
      live = false;
    };
  }, [token]);

  const onPasswordSet = useCallback(() => {
    setPasswordSet(true);
    rememberPasswordSet().catch((err: unknown) => logError(SCOPE, 'storing passwordSet failed', err));
  }, []);

  const unbind = (): void => {
    if (store.token === '') return;
    setUnbinding(true);
    setTimeout(() => {
      void (async () => {
        try {
          const result = await unbindWechat(store.token, tmpUid);
          if (result === 'unbound') profileNotice.success(t('Unbind Successfully'));
          else profileNotice.error(t(result === 'notBound' ? 'Wechat is not bound yet' : 'Other Error'));
        } catch (err) {
          logError(SCOPE, 'unbinding WeChat failed', err);
          profileNotice.error(t('Other Error'));
        }
        setUnbinding(false);
        refreshProfile();
      })();
    }, UNBIND_DELAY_MS);
  };

  const close = useCallback(() => setMenu(ACCOUNTS_MENU.SET_ACCOUNTS_PAGE), []);
  const formProps: ProfileFormProps = { profile, token, close, refreshProfile };

  let body: ReactNode;
  switch (menu) {
    case ACCOUNTS_MENU.SET_PASSWORD:
      body = <ChangePasswordForm {...formProps} onPasswordSet={onPasswordSet} />;
      break;
    case ACCOUNTS_MENU.SET_PHONE:
      body = <ChangeContactForm {...formProps} kind="phone" />;
      break;
    case ACCOUNTS_MENU.SET_EMAIL:
      body = <ChangeContactForm {...formProps} kind="email" />;
      break;
    case ACCOUNTS_MENU.SET_THIRD_PARTY_ACCOUNT:
      body = <BindWechatForm {...formProps} binding={binding} setBinding={setBinding} />;
      break;
    default: {
      // Three "Change" buttons: each is named by the row it changes as well.
      // Signed out (the page is on its way to the account page), none acts.
      const signedOut = token === '';
      const change = (id: string, target: AccountsMenu, what: string) => (
        <Button
          id={id}
          size="small"
          variant="outlined"
          disabled={signedOut}
          aria-label={`${t('Change')} ${t(what)}`}
          onClick={() => setMenu(target)}
        >
          {t('Change')}
        </Button>
      );
      const bound = !!profile.wechat_unionid;
      body = (
        <>
          <Box sx={{ display: 'flex', alignItems: 'center', gap: 1.5 }}>
            <AvatarButton profile={profile} token={token} refreshProfile={refreshProfile} />
            <Typography id="profile-nickname" sx={{ fontSize: 16, fontWeight: 500 }}>
              {profile.nickname ?? ''}
            </Typography>
          </Box>
          <Heading>{t('Account security')}</Heading>
          <Row
            id="password"
            label={t('Password')}
            value={t(passwordSet ? 'Set' : 'Not set')}
            action={change('change-password', ACCOUNTS_MENU.SET_PASSWORD, 'Password')}
          />
          <Row
            id="phone"
            label={t('Phone')}
            value={profile.phone_number ? maskStoredNumber(profile.phone_number) : t('Not set')}
            action={change('change-phone', ACCOUNTS_MENU.SET_PHONE, 'Phone')}
          />
          <Row
            id="email"
            label={t('Email')}
            value={profile.email || t('Not set')}
            action={change('change-email', ACCOUNTS_MENU.SET_EMAIL, 'Email')}
          />
          <Divider sx={{ my: 1 }} />
          <Heading>{t('Authentication Providers')}</Heading>
          <Row
            id="wechat"
            label={
              <>
                <WechatMark size={20} />
                {t('Wechat')}
              </>
            }
            value={bound ? (profile.nickname ?? '') : t('Not set')}
            action={
              <Button
                id="wechat-bind-toggle"
                size="small"
                variant="outlined"
                disabled={signedOut || binding || unbinding}
                onClick={bound ? unbind : () => setMenu(ACCOUNTS_MENU.SET_THIRD_PARTY_ACCOUNT)}
              >
                {t(bound ? 'Unbind' : 'Bind')}
              </Button>
            }
          />
        </>
      );
    }
  }

  return (
    <Box data-accounts-menu={menu} sx={{ position: 'relative', height: '100%', p: 2.5, overflow: 'auto' }}>
      {body}
    </Box>
  );
});
