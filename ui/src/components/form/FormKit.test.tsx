import { act, cleanup, render, screen } from '@testing-library/react';
import { useForm } from 'react-hook-form';
import { afterEach, describe, expect, it } from 'vitest';
import i18n from '../../i18n';
import { CodeRow } from './CodeRow';
import { FormField } from './FormKit';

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
