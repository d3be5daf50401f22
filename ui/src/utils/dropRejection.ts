// Why a drop zone refused a file, in the user's language. The drop zone's own
// messages are developer English ("File is larger than 5242880 bytes"); its
// error codes are what this reads. Pure: the caller passes its lookup.

import { formatBytes } from './byteSize';

/** What a refused file's errors carry: the drop zone's code and its own message. */
export interface DropError {
  code: string;
  message: string;
}

type Translate = (key: string, values?: Record<string, string>) => string;

/** The string-table keys of the reasons, by the drop zone's error code. */
export const DROP_REASON_KEYS = {
  'file-invalid-type': 'The file must be a PNG or JPEG picture.',
  'file-too-large': 'The file is larger than {{size}}.',
  'too-many-files': 'Only one file can be taken at a time.',
  other: 'The file cannot be used.',
} as const;

/** The reasons of one refused file, one sentence each, in the caller's language. */
export function dropReason(errors: readonly DropError[], maxBytes: number, t: Translate, language: string): string {
  const reasons = errors.map((e) => {
    if (e.code === 'file-too-large')
      return t(DROP_REASON_KEYS['file-too-large'], { size: formatBytes(maxBytes, language) });
    if (e.code === 'file-invalid-type' || e.code === 'too-many-files') return t(DROP_REASON_KEYS[e.code]);
    return t(DROP_REASON_KEYS.other);
  });
  return [...new Set(reasons.length > 0 ? reasons : [t(DROP_REASON_KEYS.other)])].join(' ');
}
