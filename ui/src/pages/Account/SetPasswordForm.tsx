import { useForm } from 'react-hook-form';
import { useTranslation } from 'react-i18next';
import { FormField, FormFrame, SubmitButton } from '../../components/form';
import { logError } from '../../host';
import { useSingleRun } from '../../hooks/useSingleRun';
import { failureText } from '../../services';
import { AccountPage } from './accountConstants';
import { derivePassword } from '../../utils/passwordHash';
import { zodResolver } from '@hookform/resolvers/zod';
import { resetPassword } from './accountService';
import { RESET_SCOPE, type VerifiedAccount } from './ForgetPasswordForm';
import { newPasswordSchema, type NewPasswordInput, type NewPasswordValues } from '../../components/form/passwordRules';
import type { AccountFormProps } from './types';

const EMPTY: NewPasswordInput = { plain_password: '', passwordConfirmation: '' };

/**
 * Second step of a password reset: the new password, sent as its derived
 * text with the account and code verified in the first step.
 */
export function SetPasswordForm({
  setErr,
  setSuccess,
  setPage,
  verified,
}: Pick<AccountFormProps, 'setErr' | 'setSuccess' | 'setPage'> & { verified: VerifiedAccount }) {
  const { t } = useTranslation();
  const { register, handleSubmit, reset, formState } = useForm<NewPasswordInput, unknown, NewPasswordValues>({
    resolver: zodResolver(newPasswordSchema),
    defaultValues: EMPTY,
  });
  const { errors } = formState;
  const [busy, run] = useSingleRun();

  const submit = ({ plain_password }: NewPasswordValues): Promise<void> =>
    run(async () => {
      try {
        const derived = await derivePassword(plain_password);
        const result = await resetPassword(verified.emailOrPhone, verified.code, derived);
        if (result.kind === 'tooMany') throw new Error(t('Too many requests'));
        // A refused reset (an expired code, say) stays here with the reason,
        // so the user can try again without starting over.
        if (result.kind === 'refused') {
          setErr(result.message);
        } else {
          setSuccess(t('Set password successfully!'));
          setPage(AccountPage.LOGIN);
        }
      } catch (err) {
        logError(RESET_SCOPE, 'setting the new password failed', err);
        setErr(failureText(err));
      }
      reset(EMPTY);
    });

  return (
    <FormFrame id="set-password-form" onSubmit={(event) => void handleSubmit(submit)(event)}>
      <FormField
        id="set-password-plain_password"
        label={t('Password')}
        type="password"
        invalid={errors.plain_password !== undefined}
        error={errors.plain_password?.message}
        registration={register('plain_password')}
      />
      <FormField
        id="set-password-passwordConfirmation"
        label={t('Password confirmation')}
        type="password"
        invalid={errors.passwordConfirmation !== undefined}
        error={errors.passwordConfirmation?.message}
        registration={register('passwordConfirmation')}
      />
      <SubmitButton id="set-password-submit" busy={busy}>
        {t('Confirm new password')}
      </SubmitButton>
    </FormFrame>
  );
}
