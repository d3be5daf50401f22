import { describe, expect, it } from 'vitest';
import { isOwnContact, maskPlainNumber, maskStoredNumber, NEW_EMAIL, NEW_PHONE, plainNumber } from './phone';

describe('stored number on the main view', () => {
  it.each([
    // stored, shown
    ['+8613800000001', '+86138****0001'], // 14: first 6, four "*", last 4
    ['+86138000001', '+86138**0001'], // 12
    ['+8613800001', '+86138*0001'], // 11: one "*"
    // 10 and fewer: the prefix, a "*" per digit before the last 4, the last 4
    ['+861380001', '+86***0001'],
    ['+8612345', '+86*2345'],
    ['+861234', '+861234'],
    ['+8612', '+8612'],
  ])('%s -> %s', (stored, shown) => {
    expect(maskStoredNumber(stored)).toBe(shown);
    expect(maskStoredNumber(stored)).toHaveLength(stored.length);
  });
});

describe('plain numbers', () => {
  it('drop the three-character prefix and show as first 3, "****", last 4', () => {
    expect(plainNumber('+8613800000001')).toBe('13800000001');
    expect(plainNumber(null)).toBeNull();
    expect(maskPlainNumber('13800000001')).toBe('138****0001');
  });

  it("a value is the user's own when it is the e-mail address or the plain number", () => {
    const profile = { email: 'demo@example.com', phone_number: '+8613800000001' };
    expect(isOwnContact('demo@example.com', profile)).toBe(true);
    expect(isOwnContact('13800000001', profile)).toBe(true);
    expect(isOwnContact('+8613800000001', profile)).toBe(false);
    expect(isOwnContact('', { email: null, phone_number: null })).toBe(false);
    expect(isOwnContact('13800000001', { email: 'demo@example.com', phone_number: null })).toBe(false);
  });

  it.each([
    // [typed or lower-cased by the form rules, stored address, own?]
    ['demo@example.com', 'Demo@Example.COM', true],
    ['DEMO@example.com', 'demo@example.com', true],
    ['Demo@Example.COM', 'Demo@Example.COM', true],
    ['demo@example.co', 'Demo@Example.COM', false],
    ['', '', false],
  ])('an address compares without case: %s against stored %s -> %s', (value, email, own) => {
    expect(isOwnContact(value, { email, phone_number: null })).toBe(own);
  });
});

describe('new contact patterns', () => {
  it.each([
    ['13912345678', true],
    ['14912345678', true],
    ['15912345678', true],
    ['17912345678', true],
    ['18912345678', true],
    ['16912345678', false], // second digit 6
    ['12912345678', false],
    ['1391234567', false], // ten digits
    ['139123456789', false],
    ['139,2345678', false], // a comma
    ['23912345678', false],
  ])('phone %s -> %s', (value, accepted) => {
    expect(NEW_PHONE.test(value)).toBe(accepted);
  });

  it.each([
    ['new@example.com', true],
    ['first.last@mail.example.cn', true],
    ['a1@b2.io', true],
    ['first,last@example.com', false], // a comma
    ['first_last@example.com', false],
    ['first..last@example.com', false],
    ['.first@example.com', false],
    ['new@example', false],
    ['new@example.c0m', false],
    ['new@@example.com', false],
  ])('e-mail %s -> %s', (value, accepted) => {
    expect(NEW_EMAIL.test(value)).toBe(accepted);
  });
});
