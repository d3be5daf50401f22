import { useForm } from 'react-hook-form';
import { useTranslation } from 'react-i18next';
import { CodeRow, FormField, FormFrame } from '../../components/form';
import { logError } from '../../host';
import { useCountdown } from '../../hooks/useCountdown';
import { useSingleFlight } from '../../hooks/useSingleFlight';
import { failureText, sendCode } from '../../services';
import type { ProfileProps } from '../../stores';
import { COUNTDOWN } from './profileConstants';
import { codeLoginSchema, type CodeLoginInput, type CodeLoginValues } from '../../components/form/fieldRules';
import { zodResolver } from '@hookform/resolvers/zod';
import { FormButtons, ProfileBreadcrumb, WaitingOverlay } from './FormParts';
import { profileNotice } from './notices';
import { isOwnContact } from './phone';
import { verifyCode } from './profileService';

/** The mark of a value that is neither the user's e-mail address nor phone. */
export const NOT_YOURS = 'Input value does not match to your profile';

export interface VerifyIdentityProps {
  idPrefix: string;
  /** Log scope of failures. */
  scope: string;
  profile: ProfileProps;
  /** First element of the breadcrumb, which leads back to the main view. */
  root: string;
  onCancel: () => void;
  /** The service accepted the code for the user's own e-mail address or phone. */
  onVerified: (value: string, code: string) => void;
  /** Keeps the waiting overlay up after the check (the flow goes on here). */
  waiting?: boolean;
}

/**
 * Proves that the user controls the account's e-mail address or phone: a
 * code is sent to one of them and checked with the service.
 */
export function VerifyIdentityForm({
  idPrefix,
  scope,
  profile,
  root,
  onCancel,
  onVerified,
  waiting = false,
}: VerifyIdentityProps) {
  const { t } = useTranslation();
  const { register, handleSubmit, getValues, setError, clearErrors, formState } = useForm<
    CodeLoginInput,
    unknown,
    CodeLoginValues
  >({ resolver: zodResolver(codeLoginSchema), defaultValues: { emailOrPhone: '', code: '' } });
  const { errors } = formState;
  const [seconds, startCountdown] = useCountdown();
  // Next is sent once: a second press while the code is checked is dropped.
  const { busy: checking, run } = useSingleFlight();

  const getCode = (): void => {
    const value = getValues('emailOrPhone');
    if (!isOwnContact(value, profile)) return setError('emailOrPhone', { type: 'validate', message: NOT_YOURS });
    sendCode(value).catch((err: unknown) => logError(scope, 'asking for a code failed', err));
    startCountdown(COUNTDOWN);
    clearErrors();
  };

  const check = async ({ emailOrPhone, code }: CodeLoginValues): Promise<void> => {
    try {
      const result = await verifyCode(emailOrPhone, code);
      if (result.kind === 'refused') return setError('code', { type: 'validate', message: result.message });
      startCountdown(0);
      onVerified(emailOrPhone, code);
    } catch (err) {
      logError(scope, 'checking the code failed', err);
      profileNotice.error(failureText(err));
    }
  };
  const submit = (values: CodeLoginValues): Promise<void> => run(() => check(values)).then(() => undefined);

  const cancel = (): void => {
    clearErrors();
    onCancel();
  };

  return (
    <>
      <ProfileBreadcrumb root={root} onRoot={onCancel} current="Please verify email / phone first" />
      <FormFrame id={`${idPrefix}-form`} onSubmit={(event) => void handleSubmit(submit)(event)} sx={{ maxWidth: 420 }}>
        <FormField
          id={`${idPrefix}-emailOrPhone`}
          label={t('email / phone number')}
          invalid={errors.emailOrPhone !== undefined}
          error={errors.emailOrPhone?.message}
          registration={register('emailOrPhone')}
        />
        <CodeRow
          fieldId={`${idPrefix}-code`}
          invalid={errors.code !== undefined}
          error={errors.code?.message}
          registration={register('code')}
          button={{ id: `${idPrefix}-send`, seconds, idleLabel: 'Send', onClick: getCode }}
        />
        <FormButtons idPrefix={idPrefix} submitLabel="Next" onCancel={cancel} />
      </FormFrame>
      <WaitingOverlay open={checking || waiting} />
    </>
  );
}
