import TextField from '@mui/material/TextField';
import { useEffect, useState } from 'react';
import { useForm } from 'react-hook-form';
import { useTranslation } from 'react-i18next';
import { CodeRow, FormField, FormFrame } from '../../components/form';
import { logError } from '../../host';
import { useCountdown } from '../../hooks/useCountdown';
import { useSingleFlight } from '../../hooks/useSingleFlight';
import { failureText, sendCode } from '../../services';
import { COUNTDOWN } from './profileConstants';
import { codeLoginSchema, type CodeLoginInput, type CodeLoginValues } from '../../components/form/fieldRules';
import { zodResolver } from '@hookform/resolvers/zod';
import { FormButtons, ProfileBreadcrumb } from './FormParts';
import { profileNotice } from './notices';
import { isOwnContact, maskPlainNumber, NEW_EMAIL, NEW_PHONE, plainNumber } from './phone';
import { changeEmailOrPhone, verifyCode } from './profileService';
import type { ProfileFormProps } from './types';
import { NOT_YOURS } from './VerifyIdentityForm';

const SCOPE = 'change-contact';

export type ContactKind = 'phone' | 'email';

const TEXTS = {
  phone: { setNew: 'Set new phone', verifyOld: 'Verify old phone', newLabel: 'New phone', oldLabel: 'Old phone' },
  email: { setNew: 'Set new email', verifyOld: 'Verify old email', newLabel: 'New email', oldLabel: 'Old email' },
} as const;

const EMPTY: CodeLoginInput = { emailOrPhone: '', code: '' };

/**
 * Changes the account's phone or e-mail address. When the account has one,
 * the form first verifies the old one with a code (verify-old), then asks
 * for the new one and a code sent to it (set-new).
 */
export function ChangeContactForm({
  kind,
  profile,
  token,
  close,
  refreshProfile,
}: ProfileFormProps & { kind: ContactKind }) {
  const { t } = useTranslation();
  const texts = TEXTS[kind];
  const old = kind === 'email' ? profile.email : plainNumber(profile.phone_number);
  // Once the old value is verified, the form asks for the new one.
  const [oldVerified, setOldVerified] = useState(false);
  const mode = old && !oldVerified ? 'verifyOld' : 'setNew';
  const { register, handleSubmit, getValues, setValue, reset, setError, clearErrors, formState } = useForm<
    CodeLoginInput,
    unknown,
    CodeLoginValues
  >({ resolver: zodResolver(codeLoginSchema), defaultValues: EMPTY });
  const { errors } = formState;
  const [seconds, startCountdown] = useCountdown();
  // One submit at a time: a double press verifies and changes once.
  const { busy, run } = useSingleFlight();

  // The mode follows the profile: a changed address or number starts again.
  useEffect(() => {
    setOldVerified(false);
  }, [old]);
  // In verify-old mode the value is the old one itself; the field shows it masked.
  useEffect(() => {
    if (mode === 'verifyOld' && old) setValue('emailOrPhone', old);
  }, [mode, old, setValue]);

  const markValue = (message = NOT_YOURS): void => setError('emailOrPhone', { type: 'validate', message });
  const markCode = (message: string): void => setError('code', { type: 'validate', message });

  const getCode = (): void => {
    const value = getValues('emailOrPhone');
    if (mode === 'setNew') {
      if (!(kind === 'email' ? NEW_EMAIL : NEW_PHONE).test(value)) return;
    } else if (profile.email && profile.phone_number && !isOwnContact(value, profile)) {
      return markValue();
    }
    sendCode(value).catch((err: unknown) => logError(SCOPE, 'asking for a code failed', err));
    startCountdown(COUNTDOWN);
    clearErrors();
  };

  const verifyAndChange = async ({ emailOrPhone, code }: CodeLoginValues): Promise<void> => {
    try {
      if (mode === 'verifyOld' && !isOwnContact(emailOrPhone, profile)) return markValue();
      const verified = await verifyCode(emailOrPhone, code);
      if (verified.kind === 'refused') return markCode(verified.message);
      startCountdown(0);
      if (mode === 'verifyOld') {
        setOldVerified(true);
        reset(EMPTY);
        return;
      }
      const changed = await changeEmailOrPhone(token, emailOrPhone, code);
      if (changed.kind === 'refused') return markCode(changed.message);
      close();
      refreshProfile();
      profileNotice.success(t('Set successfully!'));
      reset(EMPTY);
      setOldVerified(false);
    } catch (err) {
      logError(SCOPE, 'changing the contact failed', err);
      profileNotice.error(failureText(err));
    }
  };

  const submit = async (values: CodeLoginValues): Promise<void> => {
    await run(() => verifyAndChange(values));
  };

  const cancel = (): void => {
    clearErrors();
    close();
  };

  const label = t(mode === 'verifyOld' ? texts.oldLabel : texts.newLabel);
  return (
    <>
      <ProfileBreadcrumb
        root="Account"
        onRoot={close}
        current={mode === 'verifyOld' ? texts.verifyOld : texts.setNew}
      />
      <FormFrame id="change-contact-form" onSubmit={(event) => void handleSubmit(submit)(event)} sx={{ maxWidth: 420 }}>
        {mode === 'verifyOld' && old ? (
          <TextField
            id="change-contact-old"
            size="small"
            fullWidth
            label={label}
            value={kind === 'phone' ? maskPlainNumber(old) : old}
            error={errors.emailOrPhone !== undefined}
            slotProps={{ htmlInput: { readOnly: true, 'data-mode': 'verifyOld' } }}
          />
        ) : (
          <FormField
            id="change-contact-new"
            label={label}
            invalid={errors.emailOrPhone !== undefined}
            error={errors.emailOrPhone?.message}
            registration={register('emailOrPhone')}
          />
        )}
        <CodeRow
          fieldId="change-contact-code"
          invalid={errors.code !== undefined}
          error={errors.code?.message}
          registration={register('code')}
          button={{ id: 'change-contact-send', seconds: seconds, idleLabel: 'Send', onClick: getCode }}
        />
        <FormButtons
          idPrefix="change-contact"
          submitLabel={mode === 'verifyOld' ? 'Next' : 'Confirm'}
          onCancel={cancel}
          busy={busy}
        />
      </FormFrame>
    </>
  );
}
