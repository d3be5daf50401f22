// Field rules of the account forms. A broken rule outlines the field in red;
// no message text is shown.

import { z } from './zod';

// An e-mail address: a local part of the usual characters, then a domain of
// at least two labels; any top-level domain is accepted.
const EMAIL =
  /^[A-Za-z0-9.!#$%&'*+/=?^_`{|}~-]+@[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?(?:\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)+$/;
const DIGITS = /^[0-9]+$/;

/** An e-mail address (sent in lower case) or a phone number of digits only. */
export const emailOrPhone = z.pipe(
  z.string().check(
    z.refine((value) => EMAIL.test(value) || DIGITS.test(value), {
      message: 'Please input your phone number or email address',
    }),
  ),
  z.transform((value: string) => (DIGITS.test(value) ? value : value.toLowerCase())),
);

const required = z.string().check(z.minLength(1));

export const passwordLoginSchema = z.object({
  emailOrPhone,
  plain_password: required,
});
export type PasswordLoginInput = z.input<typeof passwordLoginSchema>;
export type PasswordLoginValues = z.output<typeof passwordLoginSchema>;

export const codeLoginSchema = z.object({
  emailOrPhone,
  code: required,
});
export type CodeLoginInput = z.input<typeof codeLoginSchema>;
export type CodeLoginValues = z.output<typeof codeLoginSchema>;

export const registerSchema = z.object({
  emailOrPhone,
  code: required,
  invitation_code: z.string(),
});
export type RegisterInput = z.input<typeof registerSchema>;
export type RegisterValues = z.output<typeof registerSchema>;

/** The reset request proves control of the account with a code, like the code sign-in. */
export const forgetPasswordSchema = codeLoginSchema;
export type ForgetPasswordInput = CodeLoginInput;
export type ForgetPasswordValues = CodeLoginValues;
