import Box from '@mui/material/Box';
import CircularProgress from '@mui/material/CircularProgress';
import Typography from '@mui/material/Typography';
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { currentWindow, logError } from '../../host';
import { useLatest } from '../../hooks/useLatest';
import { chooseTmpUid, openQrWindow, useQrWindowPolling } from '../../hooks/useQrWindowPolling';
import { failureText } from '../../services';
import { AccountPage } from './accountConstants';
import { wechatLoginQr, wechatLoginResult, type WechatLoginResult } from './accountService';
import type { AccountFormProps } from './types';

const SCOPE = 'wechat-login';

/** Label of the window that shows the QR sign-in page. */
export const WECHAT_LOGIN_WINDOW = 'wxLogin';

const RING_COLOUR = '#1976d2';

/**
 * Sign-in by scanning a QR code with WeChat. On opening, the account window
 * hides and the QR page opens in a small window of its own; the service is
 * then polled until the scan has a result or the user closes the QR window.
 * Either way the page returns to LOGIN with the account window still hidden.
 */
export function WechatLoginForm({ setErr, setPage, signIn, signInRun }: AccountFormProps) {
  const { t } = useTranslation();
  // One id per visit: the QR page and every poll of this visit share it.
  const [tmpUid] = useState(chooseTmpUid);
  const [polling, setPolling] = useState(false);
  // Read when the window opens; a later language change does not reopen it.
  const title = useLatest(t('Wechat Login'));

  useEffect(() => {
    let left = false;
    void (async () => {
      await currentWindow()
        .hide()
        .catch((err: unknown) => logError(SCOPE, 'hiding the window failed', err));
      try {
        const address = await wechatLoginQr(tmpUid);
        if (left) return;
        if (address === undefined) logError(SCOPE, 'no QR window', new Error('the reply carries no login_qr'));
        else await openQrWindow(WECHAT_LOGIN_WINDOW, address, title.current);
      } catch (err) {
        logError(SCOPE, 'opening the QR window failed', err);
      }
      // With no window, the first poll without a result returns to LOGIN.
      if (!left) setPolling(true);
    })();
    return () => {
      left = true;
    };
  }, [tmpUid, title]);

  const finish = (result: WechatLoginResult): void => {
    setPage(AccountPage.LOGIN);
    switch (result.kind) {
      case 'refused':
        return setErr(result.message);
      case 'notRegistered':
        return setErr(t('Account not found'));
      case 'broken':
        logError(SCOPE, 'the WeChat result is unusable', result.error);
        return setErr(failureText(result.error));
      case 'signedIn':
        void signInRun[1](async () => {
          try {
            await signIn(result.credentials);
          } catch (err) {
            logError(SCOPE, 'WeChat sign-in failed', err);
            setErr(failureText(err));
          }
        });
    }
  };

  useQrWindowPolling({
    label: WECHAT_LOGIN_WINDOW,
    active: polling,
    scope: SCOPE,
    poll: () => wechatLoginResult(tmpUid),
    onResult: finish,
    onWindowClosed: () => setPage(AccountPage.LOGIN),
  });

  return (
    <Box
      id="wechat-login-wait"
      data-tmp-uid={tmpUid}
      sx={{ display: 'flex', flexDirection: 'column', alignItems: 'center', gap: 3, pt: 4 }}
    >
      <Typography role="status">{t('Waiting for wechcat login result')}</Typography>
      <CircularProgress size={75} sx={{ color: RING_COLOUR }} aria-label={t('Waiting for wechcat login result')} />
    </Box>
  );
}
