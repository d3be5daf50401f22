import { describe, expect, it } from 'vitest';
import { ALERT, estimateMb, formProblem, freeMb, payloadText } from './uploadRules';

describe('formProblem', () => {
  const ok = { hasSlide: true, name: '上皮细胞', folder: 'Cells' };
  it.each([
    ['everything filled', ok, null],
    ['no slide (checked first)', { hasSlide: false, name: '', folder: '' }, ALERT.noSlide],
    ['no name', { ...ok, name: '' }, ALERT.noName],
    ['no folder', { ...ok, folder: '' }, ALERT.noFolder],
    ['20 characters', { ...ok, name: 'a'.repeat(20) }, null],
    ['21 characters', { ...ok, name: 'a'.repeat(21) }, ALERT.nameTooLong],
    ['20 Chinese characters', { ...ok, name: '细'.repeat(20) }, null],
  ])('%s', (_, form, problem) => {
    expect(formProblem(form)).toBe(problem);
  });
});

describe('storage estimate', () => {
  it('counts the whole payload text, prefix included', () => {
    const payload = payloadText('image/png', 'AAAA');
    expect(payload).toBe('data:image/png;base64,AAAA');
    expect(estimateMb(payload)).toBeCloseTo((26 * 0.75) / 1024 / 1024, 12);
  });

  it('refuses 2,200,000 characters with 1.5 MB free', () => {
    const estimate = estimateMb('x'.repeat(2_200_000));
    expect(estimate).toBeCloseTo(1.5736, 4);
    expect(freeMb(498.5, 500) < estimate).toBe(true);
    expect(freeMb('498', '500') < estimate).toBe(false);
  });
});
