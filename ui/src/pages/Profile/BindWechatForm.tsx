import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { logError } from '../../host';
import { useLatest } from '../../hooks/useLatest';
import { chooseTmpUid, openQrWindow, useQrWindowPolling } from '../../hooks/useQrWindowPolling';
import { profileNotice } from './notices';
import { wechatBindQr, wechatBindResult } from './profileService';
import type { ProfileFormProps } from './types';
import { VerifyIdentityForm } from './VerifyIdentityForm';

const SCOPE = 'wechat-bind';

/** Label of the window that shows the QR binding page. */
export const WECHAT_BIND_WINDOW = 'wxBind';

/** Pause between the verified code and the QR request. */
export const QR_REQUEST_DELAY_MS = 100;

export interface BindWechatProps extends ProfileFormProps {
  /** The panel's bind flag: set from the verified code until the flow ends. */
  binding: boolean;
  setBinding: (binding: boolean) => void;
}

/**
 * Binds a WeChat account: the user proves control of the account's e-mail
 * address or phone, then scans the QR page shown in a window of its own
 * while the service is polled for the result.
 */
export function BindWechatForm({ profile, token, close, refreshProfile, binding, setBinding }: BindWechatProps) {
  const { t } = useTranslation();
  // One id for every call of this binding.
  const [tmpUid] = useState(chooseTmpUid);
  const [polling, setPolling] = useState(false);
  const title = useLatest(t('Wechat Bind'));
  const networkError = useLatest(t('Network error occurred. Please try again.'));

  const end = useLatest((): void => {
    setPolling(false);
    setBinding(false);
    close();
  });

  // A form that closes ends its binding.
  useEffect(() => () => setBinding(false), [setBinding]);

  useEffect(() => {
    if (!binding || token === '') return;
    let left = false;
    const timer = setTimeout(() => {
      void (async () => {
        try {
          let address: string | undefined;
          try {
            address = await wechatBindQr(token, tmpUid);
            if (address === undefined) throw new Error('the reply carries no qrcode');
          } catch (err) {
            // The user is told before the form closes, not left wondering.
            if (!left) profileNotice.error(networkError.current);
            throw err;
          }
          if (left) return;
          await openQrWindow(WECHAT_BIND_WINDOW, address, title.current);
          if (!left) setPolling(true);
        } catch (err) {
          logError(SCOPE, 'opening the QR window failed', err);
          if (!left) end.current();
        }
      })();
    }, QR_REQUEST_DELAY_MS);
    return () => {
      left = true;
      clearTimeout(timer);
    };
  }, [binding, token, tmpUid, title, networkError, end]);

  useQrWindowPolling({
    label: WECHAT_BIND_WINDOW,
    active: polling && binding,
    scope: SCOPE,
    poll: () => wechatBindResult(tmpUid),
    onResult: ({ code, message }) => {
      if (code !== 0) profileNotice.error(message);
      else profileNotice.success(t('Set successfully!'));
      end.current();
      refreshProfile();
    },
    onWindowClosed: () => end.current(),
  });

  return (
    <VerifyIdentityForm
      idPrefix="wechat-bind"
      scope={SCOPE}
      profile={profile}
      root="Authentication Providers"
      onCancel={close}
      onVerified={() => setBinding(true)}
      waiting={binding}
    />
  );
}
