import Box from '@mui/material/Box';
import Link from '@mui/material/Link';
import Typography from '@mui/material/Typography';
import { useForm } from 'react-hook-form';
import { useTranslation } from 'react-i18next';
import { hostLog, logError } from '../../host';
import { AccountPage, COUNTDOWN } from './accountConstants';
import { failureText, sendCode } from '../../services';
import { zodResolver } from '@hookform/resolvers/zod';
import { checkAccount, nativeLogin } from './accountService';
import { CodeRow, FormField, FormFrame, SubmitButton } from '../../components/form';
import { codeLoginSchema, type CodeLoginInput, type CodeLoginValues } from '../../components/form/fieldRules';
import { LoginFooter } from './LoginFooter';
import type { LoginFormProps } from './types';
import { useCountdown } from '../../hooks/useCountdown';
import { useSingleRun } from '../../hooks/useSingleRun';

const SCOPE = 'code-login-form';

/** Shown for a sign-in refused with a status other than 429; it has no string-table entry. */
export const CODE_LOGIN_FAILED = '登录失败，请十分钟后再重试';

/**
 * Sign-in with a one-time code sent to the account's e-mail address or phone.
 * Nothing is handed to the host for signing in again later.
 */
export function CodeLoginForm({ setErr, setPage, changeType, signIn, signInRun }: LoginFormProps) {
  const { t } = useTranslation();
  const { register, handleSubmit, getValues, formState } = useForm<CodeLoginInput, unknown, CodeLoginValues>({
    resolver: zodResolver(codeLoginSchema),
    defaultValues: { emailOrPhone: '', code: '' },
  });
  const { errors } = formState;
  const [seconds, startCountdown] = useCountdown();
  const [sending, runSend] = useSingleRun();
  const [busy, runSubmit] = signInRun;

  const getCode = (): Promise<void> =>
    runSend(async () => {
      const account = getValues('emailOrPhone');
      if (account === '') return setErr(t('Account not found'));
      try {
        await sendCode(account);
        startCountdown(COUNTDOWN);
      } catch (err) {
        logError(SCOPE, 'asking for a code failed', err);
        setErr(failureText(err));
      }
    });

  const submit = ({ emailOrPhone, code }: CodeLoginValues): Promise<void> =>
    runSubmit(async () => {
      try {
        const check = await checkAccount(emailOrPhone);
        if (check.kind === 'refused') return setErr(t(check.message));
        if (check.kind === 'notRegistered') return setErr(t('Account not found'));

        const result = await nativeLogin(emailOrPhone, { code });
        switch (result.kind) {
          case 'status':
            throw new Error(result.status === 429 ? t('Too many requests') : CODE_LOGIN_FAILED);
          case 'empty':
            hostLog(SCOPE, 'the sign-in reply has no body; nothing done');
            return;
          case 'refused':
            return setErr(t(result.message));
          case 'signedIn':
            await signIn(result.credentials);
            setPage(AccountPage.LOGIN);
            return;
        }
      } catch (err) {
        logError(SCOPE, 'code sign-in failed', err);
        setErr(failureText(err));
      }
    });

  return (
    <FormFrame id="code-login-form" onSubmit={(event) => void handleSubmit(submit)(event)}>
      <FormField
        id="code-login-emailOrPhone"
        label={t('Email / Phone')}
        invalid={errors.emailOrPhone !== undefined}
        error={errors.emailOrPhone?.message}
        registration={register('emailOrPhone')}
      />
      <CodeRow
        fieldId="code-login-code"
        invalid={errors.code !== undefined}
        error={errors.code?.message}
        registration={register('code')}
        button={{
          id: 'get-code',
          seconds: seconds,
          busy: sending,
          idleLabel: 'Get Code',
          onClick: () => void getCode(),
        }}
      />
      <SubmitButton id="code-login-submit" busy={busy}>
        {t('Getting Started')}
      </SubmitButton>
      <Box sx={{ display: 'flex', justifyContent: 'space-between', alignItems: 'center', fontSize: 13 }}>
        <Link id="to-password-login" component="button" type="button" underline="hover" onClick={changeType}>
          {t('Password Login')}
        </Link>
        <Box sx={{ display: 'flex', alignItems: 'center', gap: 0.5 }}>
          <Typography component="span" sx={{ fontSize: 13, color: 'text.secondary' }}>
            {t("Don't have an account yet?")}
          </Typography>
          <Link
            id="to-register"
            component="button"
            type="button"
            underline="hover"
            onClick={() => setPage(AccountPage.REGISTER)}
          >
            {t('Go to register')}
          </Link>
        </Box>
      </Box>
      <LoginFooter setPage={setPage} />
    </FormFrame>
  );
}
