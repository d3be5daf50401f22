import { afterEach, describe, expect, it } from 'vitest';
import i18n from '../../i18n';
import {
  attachmentsOf,
  emptySlots,
  feedbackSchema,
  NOT_SELECTED,
  placeAttachment,
  subjectOf,
  type CategoryId,
  type SlotImage,
} from './feedbackRules';

afterEach(async () => {
  await i18n.changeLanguage('zh');
});

const image = (name: string): SlotImage => ({ FileName: name, Content: btoa(name), mime: 'image/png' });

describe('feedback subject', () => {
  it.each([
    // language, chosen chip, subject
    ['zh', null, 'Not Selected'],
    ['en', null, 'Not Selected'],
    ['zh', 's3', '错误反馈'],
    ['zh', 's1', '功能反馈'],
    ['en', 's1', 'Functional Feedback'],
    ['zh', 's6', '其他问题'],
    ['en', 's2', 'Content Feedback'],
    ['en', 's3', 'Bug Feedback'],
  ])('%s, chip %s: "%s"', async (lng, chip, subject) => {
    await i18n.changeLanguage(lng);
    expect(subjectOf(chip as CategoryId | null, i18n.t)).toBe(subject);
  });

  it('keeps "Not Selected" untranslated', () => {
    expect(subjectOf(null, () => 'translated')).toBe(NOT_SELECTED);
  });
});

describe('attachment slots', () => {
  it('sends only filled slots, in slot order, without the page-side type', () => {
    let slots = emptySlots();
    slots = placeAttachment(slots, image('c.png'), 3);
    slots = placeAttachment(slots, image('a.png'), 1);
    expect(attachmentsOf(slots)).toEqual([
      { FileName: 'a.png', Content: btoa('a.png') },
      { FileName: 'c.png', Content: btoa('c.png') },
    ]);
    expect(attachmentsOf(emptySlots())).toEqual([]);
  });

  it('puts an unplaced image into the first empty slot, and drops it when all four are full', () => {
    let slots = placeAttachment(emptySlots(), image('b.png'), 0);
    slots = placeAttachment(slots, image('tmp.png'));
    expect(slots.map((s) => s?.FileName ?? null)).toEqual(['b.png', 'tmp.png', null, null]);
    const full = [0, 1, 2, 3].reduce((s, i) => placeAttachment(s, image(`${i}.png`), i), emptySlots());
    expect(placeAttachment(full, image('tmp.png'))).toBe(full);
  });
});

describe('feedback fields', () => {
  it.each([
    // feedback, email, accepted, email sent
    ['It crashes', 'Ada@Example.COM', true, 'ada@example.com'],
    ['It crashes', 'ada@lab.science', true, 'ada@lab.science'],
    ['It crashes', '13800000000', false, ''],
    ['It crashes', 'ada@localhost', false, ''],
    ['It crashes', '', false, ''],
    ['', 'ada@example.com', false, ''],
  ])('feedback %j, contact %j: accepted %s', (feedback, email, ok, sent) => {
    const result = feedbackSchema.safeParse({ feedback, email });
    expect(result.success).toBe(ok);
    if (result.success) expect(result.data.email).toBe(sent);
  });
});
