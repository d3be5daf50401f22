import { describe, expect, it } from 'vitest';
import { codeLoginSchema, emailOrPhone, passwordLoginSchema } from './fieldRules';

describe('account field', () => {
  it.each([
    // typed, value sent (null = refused)
    ['Demo@Example.COM', 'demo@example.com'],
    ['demo@example.com', 'demo@example.com'],
    ['first.last+tag@mail.example.co.uk', 'first.last+tag@mail.example.co.uk'],
    ['a@b.photography', 'a@b.photography'],
    ['user@xn--80ak6aa92e.xn--p1ai', 'user@xn--80ak6aa92e.xn--p1ai'],
    ['13800000001', '13800000001'],
    ['0', '0'],
    ['+8613800000001', null],
    ['138 0000 0001', null],
    ['138-0000-0001', null],
    ['', null],
    [' demo@example.com', null],
    ['demo@example', null],
    ['demo@@example.com', null],
    ['@example.com', null],
    ['demo@.example.com', null],
    ['demo@example..com', null],
    ['demo', null],
  ])('%j -> %j', (typed, sent) => {
    const result = emailOrPhone.safeParse(typed);
    expect(result.success ? result.data : null).toBe(sent);
  });
});

describe('form rules', () => {
  it('the password form needs a password and passes it through unchanged', () => {
    expect(passwordLoginSchema.safeParse({ emailOrPhone: '13800000001', plain_password: '' }).success).toBe(false);
    expect(passwordLoginSchema.parse({ emailOrPhone: 'A@B.CN', plain_password: ' Pw ' })).toEqual({
      emailOrPhone: 'a@b.cn',
      plain_password: ' Pw ',
    });
  });

  it('the code form needs a code, any text', () => {
    expect(codeLoginSchema.safeParse({ emailOrPhone: '13800000001', code: '' }).success).toBe(false);
    expect(codeLoginSchema.parse({ emailOrPhone: '13800000001', code: 'x1 ' })).toEqual({
      emailOrPhone: '13800000001',
      code: 'x1 ',
    });
  });
});
