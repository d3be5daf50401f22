// Why a drop zone refused a file, in the page's language. The drop zone's own
// texts are English written for developers ("File is larger than 1242880
// bytes"); a person reads one of the tables' texts instead.

import type { FileError } from 'react-dropzone';
import i18n, { currentLanguage } from '../i18n';
import { formatBytes } from '../utils/byteSize';

/** The reason for one refusal; `maxBytes` is the drop zone's size limit, when it has one. */
export function dropReason(error: FileError | undefined, maxBytes?: number): string {
  switch (error?.code) {
    case 'file-too-large':
      return maxBytes === undefined
        ? i18n.t('The file is too large')
        : i18n.t('The file is larger than {{size}}', { size: formatBytes(maxBytes, currentLanguage()) });
    case 'file-invalid-type':
      return i18n.t('This type of file is not accepted');
    case 'too-many-files':
      return i18n.t('Too many files');
    default:
      return i18n.t('The file cannot be used');
  }
}

/** Every reason of one refused file, each said once. */
export function dropReasons(errors: readonly FileError[], maxBytes?: number): string {
  if (errors.length === 0) return dropReason(undefined);
  return [...new Set(errors.map((e) => dropReason(e, maxBytes)))].join(' ');
}
