import { useState } from 'react';
import { useForm } from 'react-hook-form';
import { useTranslation } from 'react-i18next';
import { FormField, FormFrame } from '../../components/form';
import { logError } from '../../host';
import { useSingleRun } from '../../hooks/useSingleRun';
import { failureText } from '../../services';
import { derivePassword } from '../../utils/passwordHash';
import { newPasswordSchema, type NewPasswordInput, type NewPasswordValues } from '../../components/form/passwordRules';
import { zodResolver } from '@hookform/resolvers/zod';
import { FormButtons, ProfileBreadcrumb, WaitingOverlay } from './FormParts';
import { profileNotice } from './notices';
import { setPassword } from './profileService';
import type { ProfileFormProps } from './types';
import { VerifyIdentityForm } from './VerifyIdentityForm';

const SCOPE = 'change-password';

/** Shown when the code is accepted; it has no string-table entry. */
export const VERIFIED = 'verified';

interface Verified {
  value: string;
  code: string;
}

/**
 * The password change: first the user proves control of the account's
 * e-mail address or phone with a code, then sets the new password.
 */
export function ChangePasswordForm({
  profile,
  token,
  close,
  onPasswordSet,
}: ProfileFormProps & { onPasswordSet: () => void }) {
  const [verified, setVerified] = useState<Verified | null>(null);
  if (!verified) {
    return (
      <VerifyIdentityForm
        idPrefix="change-password-verify"
        scope={SCOPE}
        profile={profile}
        root="Accounts"
        onCancel={close}
        onVerified={(value, code) => {
          profileNotice.success(VERIFIED);
          setVerified({ value, code });
        }}
      />
    );
  }
  return <NewPasswordStep token={token} verified={verified} close={close} onPasswordSet={onPasswordSet} />;
}

function NewPasswordStep({
  token,
  verified,
  close,
  onPasswordSet,
}: {
  token: string;
  verified: Verified;
  close: () => void;
  onPasswordSet: () => void;
}) {
  const { t } = useTranslation();
  const { register, handleSubmit, formState } = useForm<NewPasswordInput, unknown, NewPasswordValues>({
    resolver: zodResolver(newPasswordSchema),
    defaultValues: { plain_password: '', passwordConfirmation: '' },
  });
  const { errors } = formState;
  const [busy, run] = useSingleRun();

  const submit = ({ plain_password }: NewPasswordValues): Promise<void> =>
    run(async () => {
      try {
        const derived = await derivePassword(plain_password);
        const result = await setPassword(token, verified.value, verified.code, derived);
        if (result.kind === 'tooMany') throw new Error(t('Too many requests'));
        if (result.kind === 'refused') {
          profileNotice.error(result.message);
        } else {
          profileNotice.success(t('Set password successfully!'));
          onPasswordSet();
        }
      } catch (err) {
        logError(SCOPE, 'changing the password failed', err);
        profileNotice.error(failureText(err));
      }
      close();
    });

  return (
    <>
      <ProfileBreadcrumb root="Accounts" onRoot={close} current="Set new password" />
      <FormFrame
        id="change-password-form"
        onSubmit={(event) => void handleSubmit(submit)(event)}
        sx={{ maxWidth: 420 }}
      >
        <FormField
          id="change-password-plain_password"
          label={t('Password')}
          type="password"
          invalid={errors.plain_password !== undefined}
          error={errors.plain_password?.message}
          registration={register('plain_password')}
        />
        <FormField
          id="change-password-passwordConfirmation"
          label={t('Password confirmation')}
          type="password"
          invalid={errors.passwordConfirmation !== undefined}
          error={errors.passwordConfirmation?.message}
          registration={register('passwordConfirmation')}
        />
        <FormButtons idPrefix="change-password" submitLabel="Confirm" onCancel={close} />
      </FormFrame>
      <WaitingOverlay open={busy} />
    </>
  );
}
