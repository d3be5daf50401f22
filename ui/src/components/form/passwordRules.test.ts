import { describe, expect, it } from 'vitest';
import { newPassword, newPasswordSchema } from './passwordRules';

describe('new password rule', () => {
  it.each([
    // password, accepted
    ['abc1234', false], // 7 characters
    ['abcdefgh', false], // letters only
    ['12345678', false], // digits only
    ['abcd123!', false], // a symbol
    ['abcd 123', false], // a space
    ['abcd123é', false], // a letter outside A to Z
    ['abcd1234', true], // 8, mixed
    ['1234567A', true],
    ['a'.repeat(24) + '1', true], // 25
    ['a'.repeat(25) + '1', false], // 26
    ['', false],
  ])('%j -> %s', (password, accepted) => {
    expect(newPassword.safeParse(password).success).toBe(accepted);
  });
});

describe('new password and confirmation', () => {
  const outlined = (values: { plain_password: string; passwordConfirmation: string }) => {
    const result = newPasswordSchema.safeParse(values);
    return result.success ? [] : [...new Set(result.error.issues.map((i) => i.path.join('.')))].sort();
  };

  it('passes when both are equal and the password keeps its rule', () => {
    expect(outlined({ plain_password: 'abcd1234', passwordConfirmation: 'abcd1234' })).toEqual([]);
  });

  it('refuses a confirmation that differs, outlining only the confirmation', () => {
    expect(outlined({ plain_password: 'abcd1234', passwordConfirmation: 'abcd1235' })).toEqual([
      'passwordConfirmation',
    ]);
  });

  it('outlines both when the password breaks its rule and the confirmation differs', () => {
    expect(outlined({ plain_password: 'abc', passwordConfirmation: 'abcd' })).toEqual([
      'passwordConfirmation',
      'plain_password',
    ]);
  });

  it('an equal confirmation does not make a broken password pass', () => {
    expect(outlined({ plain_password: 'abcdefgh', passwordConfirmation: 'abcdefgh' })).toEqual(['plain_password']);
  });
});
