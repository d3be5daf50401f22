import { describe, expect, it } from 'vitest';
import { dropReason } from './dropRejection';

const TABLE: Record<string, string> = {
  'The file must be a PNG or JPEG picture.': '文件必须是 PNG 或 JPEG 图片。',
  'The file is larger than {{size}}.': '文件大于 {{size}}。',
  'Only one file can be taken at a time.': '一次只能选择一个文件。',
  'The file cannot be used.': '该文件无法使用。',
};
const t = (key: string, values: Record<string, string> = {}) =>
  (TABLE[key] ?? `MISSING ${key}`).replace(/\{\{(\w+)\}\}/g, (_m, name: string) => values[name] ?? '');

describe('dropReason', () => {
  it.each([
    [[{ code: 'file-too-large', message: 'File is larger than 10485760 bytes' }], 10 * 1024 * 1024, '文件大于 10 MB。'],
    [[{ code: 'file-too-large', message: 'File is larger than 15728640 bytes' }], 15 * 1024 * 1024, '文件大于 15 MB。'],
    [[{ code: 'file-invalid-type', message: 'File type must be image/png,.png' }], 1, '文件必须是 PNG 或 JPEG 图片。'],
    [[{ code: 'too-many-files', message: 'Too many files' }], 1, '一次只能选择一个文件。'],
    [[{ code: 'something-new', message: 'Weird' }], 1, '该文件无法使用。'],
    [[], 1, '该文件无法使用。'],
    [
      [
        { code: 'file-invalid-type', message: 'a' },
        { code: 'file-too-large', message: 'b' },
      ],
      5 * 1024 * 1024,
      '文件必须是 PNG 或 JPEG 图片。 文件大于 5 MB。',
    ],
  ])('%j -> %s, never the drop zone words', (errors, max, reason) => {
    const text = dropReason(errors, max, t, 'zh');
    expect(text).toBe(reason);
    for (const e of errors) expect(text).not.toContain(e.message);
  });
});
