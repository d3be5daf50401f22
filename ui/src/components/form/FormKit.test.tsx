import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useForm } from 'react-hook-form';
import { afterEach, describe, expect, it, vi } from 'vitest';
import i18n from '../../i18n';
import { CodeRow } from './CodeRow';
import { passwordLoginSchema, type PasswordLoginInput, type PasswordLoginValues } from './fieldRules';
import { FormField } from './FormKit';
import { z } from './zod';
import { zodResolver } from '@hookform/resolvers/zod';

afterEach(async () => {
  cleanup();
  await i18n.changeLanguage('zh');
});

function Fields({ error }: { error?: string }) {
  const { register } = useForm<{ a: string; code: string }>();
  return (
    <form>
      <FormField
        id="f-a"
        label="Email / Phone"
        invalid={error !== undefined}
        error={error}
        registration={register('a')}
      />
      <CodeRow
        fieldId="f-code"
        invalid={error !== undefined}
        error={error}
        registration={register('code')}
        button={{ id: 'f-send', seconds: 0, idleLabel: 'Send', onClick: () => {} }}
      />
    </form>
  );
}

describe('field errors', () => {
  it('say what is wrong in text, in the page language, as the field description and an alert', async () => {
    render(<Fields error="Code is required" />);
    const input = document.getElementById('f-a') as HTMLInputElement;
    expect(input.getAttribute('aria-invalid')).toBe('true');
    const described = document.getElementById(input.getAttribute('aria-describedby') ?? '');
    expect(described?.textContent).toBe(i18n.t('Code is required'));
    expect(described?.textContent).not.toBe('');
    expect(screen.getAllByRole('alert')).toHaveLength(2);
    await act(async () => {
      await i18n.changeLanguage('en');
    });
    expect(described?.textContent).toBe('Code is required');
  });

  it('show nothing while the field is fine', () => {
    render(<Fields />);
    const input = document.getElementById('f-code') as HTMLInputElement;
    expect(input.getAttribute('aria-invalid')).toBe('false');
    expect(input.hasAttribute('aria-describedby')).toBe(false);
    expect(screen.queryAllByRole('alert')).toEqual([]);
  });
});

describe('the texts of broken rules', () => {
  function LoginFields() {
    const {
      register,
      handleSubmit,
      formState: { errors },
    } = useForm<PasswordLoginInput, unknown, PasswordLoginValues>({ resolver: zodResolver(passwordLoginSchema) });
    return (
      <form onSubmit={(e) => void handleSubmit(() => undefined)(e)} data-testid="form">
        <FormField
          id="f-account"
          invalid={errors.emailOrPhone !== undefined}
          error={errors.emailOrPhone?.message}
          registration={register('emailOrPhone')}
        />
        <FormField
          id="f-password"
          invalid={errors.plain_password !== undefined}
          error={errors.plain_password?.message}
          registration={register('plain_password')}
        />
      </form>
    );
  }
  const helper = (id: string) =>
    document.getElementById(document.getElementById(id)?.getAttribute('aria-describedby') ?? '')?.textContent;

  it.each([
    ['zh', '请输入您的手机号或邮箱', '此项必填'],
    ['en', 'Please input your phone number or email address', 'This field is required'],
  ])("come from the tables in %s, never zod's own", async (lng, account, password) => {
    await act(() => i18n.changeLanguage(lng));
    render(<LoginFields />);
    fireEvent.change(document.getElementById('f-account')!, { target: { value: 'not an address' } });
    await act(async () => void fireEvent.submit(screen.getByTestId('form')));
    await vi.waitFor(() => expect(helper('f-account')).toBe(account));
    expect(helper('f-password')).toBe(password);
  });

  it('a rule without a message of its own says the value is not valid', () => {
    const result = z.object({ n: z.string().check(z.maxLength(2)) }).safeParse({ n: 'abc' });
    expect(result.success ? [] : result.error.issues.map((i) => i.message)).toEqual(['This value is not valid']);
  });
});
