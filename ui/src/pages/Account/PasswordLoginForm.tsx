import Box from '@mui/material/Box';
import Link from '@mui/material/Link';
import { useForm } from 'react-hook-form';
import { useTranslation } from 'react-i18next';
import { hostLog, invoke, logError } from '../../host';
import { AccountPage } from './accountConstants';
import { failureText } from '../../services';
import { derivePassword } from '../../utils/passwordHash';
import { zodResolver } from '@hookform/resolvers/zod';
import { checkAccount, nativeLogin } from './accountService';
import { FormField, FormFrame, SubmitButton } from '../../components/form';
import {
  passwordLoginSchema,
  type PasswordLoginInput,
  type PasswordLoginValues,
} from '../../components/form/fieldRules';
import { LoginFooter } from './LoginFooter';
import type { LoginFormProps } from './types';

const SCOPE = 'password-login';

/**
 * Sign-in with the account and its password. Only the derived password text
 * is sent; after a successful sign-in it is also handed to the host, which
 * keeps it in the system's credential store for signing in again later.
 */
export function PasswordLoginForm({ setErr, setPage, changeType, signIn, signInRun }: LoginFormProps) {
  const { t } = useTranslation();
  const { register, handleSubmit, setValue, formState } = useForm<PasswordLoginInput, unknown, PasswordLoginValues>({
    resolver: zodResolver(passwordLoginSchema),
    defaultValues: { emailOrPhone: '', plain_password: '' },
  });
  const { errors } = formState;
  const [busy, run] = signInRun;

  const clearPassword = (): void => setValue('plain_password', '');

  const submit = ({ emailOrPhone, plain_password }: PasswordLoginValues): Promise<void> =>
    run(async () => {
      try {
        const derived = await derivePassword(plain_password);
        const check = await checkAccount(emailOrPhone);
        if (check.kind === 'refused') return setErr(check.message);
        if (check.kind === 'notRegistered') return setErr(t('Account not found'));

        const result = await nativeLogin(emailOrPhone, { password: derived });
        switch (result.kind) {
          case 'status':
            clearPassword();
            throw new Error(t(result.status === 429 ? 'Too many requests' : 'Wrong password'));
          case 'empty':
            hostLog(SCOPE, 'the sign-in reply has no body; nothing done');
            return;
          case 'refused':
            return setErr(result.message);
          case 'signedIn':
            await signIn(result.credentials);
            clearPassword();
            setPage(AccountPage.LOGIN);
            await invoke('set_password', { value: [emailOrPhone, derived] }).catch((err: unknown) =>
              logError(SCOPE, 'saving the credential failed', err),
            );
            return;
        }
      } catch (err) {
        logError(SCOPE, 'password sign-in failed', err);
        setErr(failureText(err));
      }
    });

  return (
    <FormFrame id="password-login-form" onSubmit={(event) => void handleSubmit(submit)(event)}>
      <FormField
        id="password-login-emailOrPhone"
        label={t('Email / Phone')}
        invalid={errors.emailOrPhone !== undefined}
        error={errors.emailOrPhone?.message}
        registration={register('emailOrPhone')}
      />
      <FormField
        id="password-login-plain_password"
        label={t('Password')}
        type="password"
        invalid={errors.plain_password !== undefined}
        error={errors.plain_password?.message}
        registration={register('plain_password')}
      />
      <SubmitButton id="password-login-submit" busy={busy}>
        {t('Getting Started')}
      </SubmitButton>
      <Box sx={{ display: 'flex', justifyContent: 'space-between', fontSize: 13 }}>
        <Link id="to-code-login" component="button" type="button" underline="hover" onClick={changeType}>
          {t('Authentication code login')}
        </Link>
        <Link
          id="to-forget-password"
          component="button"
          type="button"
          underline="hover"
          onClick={() => setPage(AccountPage.FORGET_PWD)}
        >
          {t('Forget password?')}
        </Link>
      </Box>
      <LoginFooter setPage={setPage} />
    </FormFrame>
  );
}
