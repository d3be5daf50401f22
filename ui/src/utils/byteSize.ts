// Sizes of files and free space as people read them: the largest unit that
// keeps the number at 1 or more, counted in 1024s as file managers do, with
// the digits of the user's language.

const UNITS = ['B', 'KB', 'MB', 'GB', 'TB', 'PB'] as const;

/** "12.3 GB", "512 MB", "0 B"; `locale` is a language code such as "zh" or "en". */
export function formatBytes(bytes: number, locale: string): string {
  if (!Number.isFinite(bytes) || bytes < 0) return '';
  let value = bytes;
  let unit = 0;
  while (value >= 1024 && unit < UNITS.length - 1) {
    value /= 1024;
    unit++;
  }
  // One decimal while it says something (below 100), none for bytes.
  const digits = unit === 0 || value >= 100 ? 0 : 1;
  const number = new Intl.NumberFormat(locale, { maximumFractionDigits: digits }).format(value);
  return `${number} ${UNITS[unit]}`;
}
