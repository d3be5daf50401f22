import { useForm } from 'react-hook-form';
import { useTranslation } from 'react-i18next';
import { CodeRow, FormField, FormFrame, SubmitButton } from '../../components/form';
import { hostLog, logError } from '../../host';
import { useCountdown } from '../../hooks/useCountdown';
import { failureText, sendCode } from '../../services';
import { AccountPage, COUNTDOWN } from './accountConstants';
import { zodResolver } from '@hookform/resolvers/zod';
import { checkAccount, nativeLogin, registerAccount } from './accountService';
import { CODE_LOGIN_FAILED } from './CodeLoginForm';
import { registerSchema, type RegisterInput, type RegisterValues } from '../../components/form/fieldRules';
import type { AccountFormProps } from './types';

const SCOPE = 'register';

/** Pause between the registration's success notice and the sign-in that follows it. */
export const SIGN_IN_DELAY_MS = 100;

const EMPTY: RegisterInput = { emailOrPhone: '', code: '', invitation_code: '' };

const delay = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/**
 * Registration with an e-mail address or phone and a verification code,
 * optionally with an invitation code; the new account is signed in straight
 * away with the same code.
 */
export function RegisterForm({ setErr, setSuccess, setPage, signIn, signInRun }: AccountFormProps) {
  const { t } = useTranslation();
  const { register, handleSubmit, getValues, reset, formState } = useForm<RegisterInput, unknown, RegisterValues>({
    resolver: zodResolver(registerSchema),
    defaultValues: EMPTY,
  });
  const { errors } = formState;
  const [seconds, startCountdown] = useCountdown();
  const [busy, run] = signInRun;
  const empty = (): void => reset(EMPTY);

  // The countdown starts as the request leaves, without waiting for its reply.
  const getCode = (): void => {
    const account = getValues('emailOrPhone');
    if (account === '') return setErr(t('Account not found'));
    startCountdown(COUNTDOWN);
    sendCode(account).catch((err: unknown) => {
      logError(SCOPE, 'asking for a code failed', err);
      setErr(failureText(err));
    });
  };

  /** Signs the new account in; answers whether the fields are to be emptied. */
  const signInNewAccount = async (account: string, code: string): Promise<boolean> => {
    try {
      const result = await nativeLogin(account, { code });
      switch (result.kind) {
        case 'status':
          throw new Error(result.status === 429 ? t('Too many requests') : CODE_LOGIN_FAILED);
        case 'empty':
          hostLog(SCOPE, 'the sign-in reply has no body; nothing done');
          return true;
        case 'refused':
          setErr(t(result.message));
          return false;
        case 'signedIn':
          await signIn(result.credentials);
          setPage(AccountPage.LOGIN);
          return true;
      }
    } catch (err) {
      logError(SCOPE, 'signing in after the registration failed', err);
      setErr(failureText(err));
      return true;
    }
  };

  const submit = ({ emailOrPhone, code, invitation_code }: RegisterValues): Promise<void> =>
    run(async () => {
      try {
        const check = await checkAccount(emailOrPhone);
        if (check.kind === 'refused') return setErr(check.message);
        if (check.kind === 'registered') return setErr(t('Account existed'));

        const registered = await registerAccount(emailOrPhone, code, invitation_code);
        if (registered.kind === 'tooMany') throw new Error(t('Too many requests'));
        if (registered.kind === 'refused') return setErr(registered.message);
      } catch (err) {
        logError(SCOPE, 'registration failed', err);
        setErr(failureText(err));
        return empty();
      }

      setSuccess(t('Register successfully!'));
      await delay(SIGN_IN_DELAY_MS);
      if (await signInNewAccount(emailOrPhone, code)) empty();
    });

  return (
    <FormFrame id="register-form" onSubmit={(event) => void handleSubmit(submit)(event)}>
      <FormField
        id="register-emailOrPhone"
        label={t('Email / Phone')}
        invalid={errors.emailOrPhone !== undefined}
        error={errors.emailOrPhone?.message}
        registration={register('emailOrPhone')}
      />
      <CodeRow
        fieldId="register-code"
        invalid={errors.code !== undefined}
        error={errors.code?.message}
        registration={register('code')}
        button={{ id: 'register-get-code', seconds: seconds, idleLabel: 'Get Code', onClick: getCode }}
      />
      <FormField
        id="register-invitation_code"
        label={t('Invitation Code (Optional)')}
        invalid={errors.invitation_code !== undefined}
        error={errors.invitation_code?.message}
        registration={register('invitation_code')}
      />
      <SubmitButton id="register-submit" busy={busy}>
        {t('Getting Started')}
      </SubmitButton>
    </FormFrame>
  );
}
