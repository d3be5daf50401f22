import { useForm } from 'react-hook-form';
import { useTranslation } from 'react-i18next';
import { CodeRow, FormField, FormFrame, SubmitButton } from '../../components/form';
import { logError } from '../../host';
import { useCountdown } from '../../hooks/useCountdown';
import { useSingleRun } from '../../hooks/useSingleRun';
import { failureText, sendCode } from '../../services';
import { COUNTDOWN } from './accountConstants';
import { zodResolver } from '@hookform/resolvers/zod';
import { checkAccount, verifyCode } from './accountService';
import {
  forgetPasswordSchema,
  type ForgetPasswordInput,
  type ForgetPasswordValues,
} from '../../components/form/fieldRules';
import type { AccountFormProps } from './types';

/** Log scope of both steps of the reset. */
export const RESET_SCOPE = 'forget-password';

/** Pause between the account check and the code request. */
export const SEND_CODE_DELAY_MS = 1000;

/** The account and the code the service accepted, carried to the new password form. */
export interface VerifiedAccount {
  emailOrPhone: string;
  code: string;
}

const delay = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/**
 * First step of a password reset: proves control of the account's e-mail
 * address or phone with a verification code.
 */
export function ForgetPasswordForm({
  setErr,
  onVerified,
}: Pick<AccountFormProps, 'setErr'> & { onVerified: (verified: VerifiedAccount) => void }) {
  const { t } = useTranslation();
  const { register, handleSubmit, getValues, formState } = useForm<ForgetPasswordInput, unknown, ForgetPasswordValues>({
    resolver: zodResolver(forgetPasswordSchema),
    defaultValues: { emailOrPhone: '', code: '' },
  });
  const { errors } = formState;
  const [seconds, startCountdown] = useCountdown();
  const [busy, run] = useSingleRun();

  // The countdown starts at once; a code goes out only to a registered
  // account, one second after the check has answered.
  const getCode = async (): Promise<void> => {
    const account = getValues('emailOrPhone');
    if (account === '') return setErr(t('Account not found'));
    startCountdown(COUNTDOWN);
    try {
      const check = await checkAccount(account);
      if (check.kind === 'refused') return setErr(check.message);
      if (check.kind === 'notRegistered') return setErr(t('Account not found'));
      await delay(SEND_CODE_DELAY_MS);
      await sendCode(account);
    } catch (err) {
      logError(RESET_SCOPE, 'asking for a code failed', err);
      setErr(failureText(err));
    }
  };

  const submit = ({ emailOrPhone, code }: ForgetPasswordValues): Promise<void> =>
    run(async () => {
      try {
        const verified = await verifyCode(emailOrPhone, code);
        if (verified.kind === 'refused') return setErr(verified.message);
        onVerified({ emailOrPhone, code });
      } catch (err) {
        logError(RESET_SCOPE, 'checking the code failed', err);
        setErr(failureText(err));
      }
    });

  return (
    <FormFrame id="forget-password-form" onSubmit={(event) => void handleSubmit(submit)(event)}>
      <FormField
        id="forget-password-emailOrPhone"
        label={t('Email / Phone')}
        invalid={errors.emailOrPhone !== undefined}
        error={errors.emailOrPhone?.message}
        registration={register('emailOrPhone')}
      />
      <CodeRow
        fieldId="forget-password-code"
        invalid={errors.code !== undefined}
        error={errors.code?.message}
        registration={register('code')}
        button={{
          id: 'forget-password-get-code',
          seconds: seconds,
          idleLabel: 'Get Code',
          onClick: () => void getCode(),
        }}
      />
      <SubmitButton id="forget-password-submit" busy={busy}>
        {t('Next')}
      </SubmitButton>
    </FormFrame>
  );
}
