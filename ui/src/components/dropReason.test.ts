import { beforeEach, describe, expect, it } from 'vitest';
import type { FileError } from 'react-dropzone';
import i18n from '../i18n';
import { dropReasons } from './dropReason';

describe('dropReasons', () => {
  beforeEach(async () => {
    await i18n.changeLanguage('zh');
  });

  it.each<[string, FileError[], number | undefined, string]>([
    [
      'too large, with its limit',
      [{ code: 'file-too-large', message: 'File is larger than 10485760 bytes' }],
      10 * 1024 * 1024,
      '文件大于 10 MB',
    ],
    [
      'too large, no limit known',
      [{ code: 'file-too-large', message: 'File is larger than 5 bytes' }],
      undefined,
      '文件过大',
    ],
    [
      'wrong type',
      [{ code: 'file-invalid-type', message: 'File type must be image/png,.png' }],
      1,
      '不支持此类型的文件',
    ],
    ['too many', [{ code: 'too-many-files', message: 'Too many files' }], 1, '文件过多'],
    ['an unknown code', [{ code: 'something-new', message: 'Weird' }], 1, '无法使用此文件'],
    ['no error at all', [], 1, '无法使用此文件'],
    [
      'two reasons, each once',
      [
        { code: 'file-invalid-type', message: 'a' },
        { code: 'file-too-large', message: 'b' },
        { code: 'file-invalid-type', message: 'c' },
      ],
      5 * 1024 * 1024,
      '不支持此类型的文件 文件大于 5 MB',
    ],
  ])('%s: in the page language, never the drop zone words', (_name, errors, max, reason) => {
    const text = dropReasons(errors, max);
    expect(text).toBe(reason);
    for (const e of errors) expect(text).not.toContain(e.message);
  });
});
