import { describe, expect, it, vi } from 'vitest';
import { AccountPage, backAction } from './accountConstants';

describe('the account page back arrow', () => {
  it.each([
    [AccountPage.LOGIN, false, null],
    [AccountPage.REGISTER, true, AccountPage.LOGIN],
    [AccountPage.FORGET_PWD, true, AccountPage.LOGIN],
    [AccountPage.SET_PWD, true, AccountPage.FORGET_PWD],
    [AccountPage.WECHAT_LOGIN, true, null],
  ])('on sub-page %s shows an arrow: %s, leading to %s', (page, arrow, target) => {
    const setPage = vi.fn();
    const back = backAction(page, setPage);
    expect(back !== undefined).toBe(arrow);
    back?.();
    expect(setPage.mock.calls).toEqual(target === null ? [] : [[target]]);
  });
});
