// Phone numbers on the profile page. The profile stores a number with a
// three-character country prefix ("+86"); the forms compare and send the
// plain number without it.

const PREFIX_LENGTH = 3;

/** The stored number without its country prefix; null when there is none. */
export function plainNumber(stored: string | null | undefined): string | null {
  return stored ? stored.slice(PREFIX_LENGTH) : null;
}

/**
 * The stored number as the main view shows it: the first 6 characters, one "*"
 * for every character beyond the first 10, and the last 4. A number of 10
 * characters or fewer would show some digits twice that way; it shows its
 * prefix, a "*" for each digit before the last 4, and the last 4.
 */
export function maskStoredNumber(stored: string): string {
  if (stored.length > 10) return stored.slice(0, 6) + '*'.repeat(stored.length - 10) + stored.slice(-4);
  const kept = Math.max(0, Math.min(4, stored.length - PREFIX_LENGTH));
  const masked = Math.max(0, stored.length - PREFIX_LENGTH - kept);
  return stored.slice(0, PREFIX_LENGTH) + '*'.repeat(masked) + stored.slice(stored.length - kept);
}

/** A plain number as the old-phone field shows it: first 3, "****", last 4. */
export function maskPlainNumber(plain: string): string {
  return plain.slice(0, 3) + '****' + plain.slice(-4);
}

/**
 * Whether `value` is the profile's e-mail address or its plain number. Case
 * does not matter in an address: the form's rules lower-case what it sends,
 * and the service may keep an address with capitals.
 */
export function isOwnContact(value: string, profile: { email: string | null; phone_number: string | null }): boolean {
  if (value === '') return false;
  const sameEmail = profile.email !== null && value.toLowerCase() === profile.email.toLowerCase();
  return sameEmail || value === plainNumber(profile.phone_number);
}

/** A new e-mail address as the set-new form accepts it. */
export const NEW_EMAIL = /^[A-Za-z0-9]+(?:\.[A-Za-z0-9]+)*@(?:[A-Za-z0-9]+\.)+[A-Za-z]+$/;

/** A new mobile number: eleven digits, "1" then one of 3, 4, 5, 7, 8. */
export const NEW_PHONE = /^1[34578][0-9]{9}$/;
