// Rules of a new password, shared by every form that sets one (the reset on
// the account page, the password change on the profile page). A broken rule
// outlines the field in red; no message text is shown.

import { z } from './zod';

/** 8 to 25 ASCII letters and digits, at least one of each. */
export const NEW_PASSWORD = /^(?=.*[A-Za-z])(?=.*[0-9])[A-Za-z0-9]{8,25}$/;

export const newPassword = z.string().check(z.regex(NEW_PASSWORD));

/** The new password and its confirmation, which must be equal. */
export const newPasswordSchema = z
  .object({
    plain_password: newPassword,
    passwordConfirmation: z.string(),
  })
  .check(
    z.refine((v) => v.plain_password === v.passwordConfirmation, {
      path: ['passwordConfirmation'],
      message: 'does not match',
      // Check the confirmation even when the password itself breaks its rule,
      // so both fields show what is wrong at once.
      when: (payload) => typeof (payload.value as { passwordConfirmation?: unknown }).passwordConfirmation === 'string',
    }),
  );
export type NewPasswordInput = z.input<typeof newPasswordSchema>;
export type NewPasswordValues = z.output<typeof newPasswordSchema>;
