import Box from '@mui/material/Box';
import Typography from '@mui/material/Typography';
import { useCallback, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { LUMORABar } from '../../components/LUMORABar';
import type { SignInCredentials } from './accountService';
import { CodeLoginForm } from './CodeLoginForm';
import { completeSignIn } from './completeSignIn';
import { ForgetPasswordForm, type VerifiedAccount } from './ForgetPasswordForm';
import { PasswordLoginForm } from './PasswordLoginForm';
import { RegisterForm } from './RegisterForm';
import { SetPasswordForm } from './SetPasswordForm';
import { WechatLoginForm } from './WechatLoginForm';
import type { AccountFormProps } from './types';
import { useAddinLink } from '../../addin/useAddinLink';
import { useSingleRun } from '../../hooks/useSingleRun';
import { useProfileStore } from '../../stores';
import { AccountPage, backAction, SUBPAGE_HEADING } from './accountConstants';
import { PRIMARY_MAIN } from '../../utils/constants';
import { AccountNotice, closedNotice, type NoticeState } from './AccountNotice';

export type LoginType = 'code' | 'password';

const SUBPAGE_NAME: Record<AccountPage, string> = {
  [AccountPage.LOGIN]: 'LOGIN',
  [AccountPage.REGISTER]: 'REGISTER',
  [AccountPage.FORGET_PWD]: 'FORGET_PWD',
  [AccountPage.SET_PWD]: 'SET_PWD',
  [AccountPage.WECHAT_LOGIN]: 'WECHAT_LOGIN',
};

function Heading({ page }: { page: AccountPage }) {
  const { t } = useTranslation();
  const key = SUBPAGE_HEADING[page];
  return (
    <Typography component="h1" id="account-heading" sx={{ fontSize: 22, fontWeight: 500, mb: 2 }}>
      {t(key)}
      {key === 'Welcome' && (
        <>
          {' '}
          <Box component="span" sx={{ fontWeight: 'bold', color: PRIMARY_MAIN }}>
            lumora
          </Box>
        </>
      )}
    </Typography>
  );
}

/**
 * The account page: a frame of sub-pages (sign-in, registration, password
 * reset, WeChat sign-in) under one title bar, with the page's own error and
 * success notices. Sign-ins from every sub-page end in the same completion,
 * whose add-in messages go over this page's connection so that they survive
 * a change of sub-page.
 */
export function Account() {
  const store = useProfileStore();
  const link = useAddinLink();
  const send = link.send;
  const [page, setPage] = useState<AccountPage>(AccountPage.LOGIN);
  const [loginType, setLoginType] = useState<LoginType>('code');
  const [error, setError] = useState<NoticeState>(closedNotice);
  const [success, setSuccessNotice] = useState<NoticeState>(closedNotice);
  // The account and code of a reset, from FORGET_PWD to SET_PWD.
  const [verified, setVerified] = useState<VerifiedAccount | null>(null);

  const setErr = useCallback((text: string) => setError((n) => ({ text, serial: n.serial + 1, open: true })), []);
  const setSuccess = useCallback(
    (text: string) => setSuccessNotice((n) => ({ text, serial: n.serial + 1, open: true })),
    [],
  );
  const signIn = useCallback(
    (credentials: SignInCredentials) => completeSignIn(credentials, { send: (m) => void send(m), store }),
    [send, store],
  );
  const changeType = useCallback(() => setLoginType((type) => (type === 'code' ? 'password' : 'code')), []);

  const signInRun = useSingleRun();
  const formProps: AccountFormProps = { setErr, setSuccess, setPage, signIn, signInRun };

  const onVerified = useCallback((account: VerifiedAccount) => {
    setVerified(account);
    setPage(AccountPage.SET_PWD);
  }, []);

  let body;
  switch (page) {
    case AccountPage.LOGIN:
      body =
        loginType === 'code' ? (
          <CodeLoginForm {...formProps} changeType={changeType} />
        ) : (
          <PasswordLoginForm {...formProps} changeType={changeType} />
        );
      break;
    case AccountPage.REGISTER:
      body = <RegisterForm {...formProps} />;
      break;
    case AccountPage.SET_PWD:
    case AccountPage.FORGET_PWD:
      // Without a verified account there is nothing to reset: ask for one.
      body =
        page === AccountPage.SET_PWD && verified ? (
          <SetPasswordForm {...formProps} verified={verified} />
        ) : (
          <ForgetPasswordForm {...formProps} onVerified={onVerified} />
        );
      break;
    case AccountPage.WECHAT_LOGIN:
      body = <WechatLoginForm {...formProps} />;
      break;
  }

  return (
    <Box
      data-page="Account"
      data-subpage={SUBPAGE_NAME[page]}
      data-login-type={loginType}
      sx={{ height: '100%', bgcolor: '#fff' }}
    >
      <LUMORABar title="" needLogin onBack={backAction(page, setPage)} />
      <Box sx={{ px: 4, pt: 1 }}>
        <Heading page={page} />
        {body}
      </Box>
      <AccountNotice kind="error" notice={error} onClose={() => setError((n) => ({ ...n, open: false }))} />
      <AccountNotice kind="success" notice={success} onClose={() => setSuccessNotice((n) => ({ ...n, open: false }))} />
    </Box>
  );
}
