import { describe, expect, it } from 'vitest';
import { readExtractedColors, UnreadableReply } from './extractApi';

describe('extracted colours', () => {
  it('are the first elements of the entries of `result`, in reply order', () => {
    expect(
      readExtractedColors({
        result: [['#0052d9', 41.5], ['#f74c43', 30], ['#00a870']],
      }),
    ).toEqual(['#0052d9', '#f74c43', '#00a870']);
    expect(readExtractedColors({ result: [] })).toEqual([]);
  });

  it.each([{}, { result: 'x' }, { result: [['#fff'], '#000'] }, { result: [[1, 2]] }, { result: [[]] }, null, 'text'])(
    'a reply like %j cannot be read',
    (body) => {
      expect(() => readExtractedColors(body)).toThrow(UnreadableReply);
    },
  );
});
