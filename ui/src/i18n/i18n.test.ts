import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeHost, HostError, setHostBackend } from '../host';
import en from './en.json';
import i18n, { applyStoredLanguage } from './index';
import zh from './zh.json';

afterEach(async () => {
  await i18n.changeLanguage('zh');
});

describe('lookup', () => {
  it.each([
    // [language, key, text]
    ['zh', 'Wrong password', '密码错误'],
    ['en', 'Wrong password', 'Wrong password'],
    ['en', 'Copied!', 'Color code copied!'],
    ['zh', 'Copied!', '已复制颜色代码！'],
    ['en', 'Details:', 'Details:'],
    ['en', 'Setting', 'Setting'],
    ['zh', 'Fetch failed', '请求失败'],
    ['en', 'My Lib', 'My Material Library'],
    ['en', 'Language Setting', '语言/Language'],
    // in neither table: the key as written
    ['zh', 'lumora', 'lumora'],
    ['en', ' - ', ' - '],
    ['zh', '', ''],
    ['zh', '登录失败，请十分钟后再重试', '登录失败，请十分钟后再重试'],
  ])('%s: "%s" -> "%s"', async (lng, key, text) => {
    await i18n.changeLanguage(lng);
    expect(i18n.t(key)).toBe(text);
  });

  it.each([
    ['Try to check your network.', '请检查您的网络'],
    [': ', '：'],
    ['.', '。'],
    ['Details:', '详情：'],
    ['Font, Color etc.', '字体、颜色等'],
    ['Network error occurred. Please try again.', '网络错误，请重试。'],
    ['Reason:', '原因：'],
  ])('finds the key with punctuation "%s" as a whole key', (key, text) => {
    expect(i18n.t(key)).toBe(text);
  });

  it('fills {{s}} without escaping, in both languages', async () => {
    expect(i18n.t('left-seconds', { s: 59 })).toBe('剩余59秒');
    expect(i18n.t('left-seconds', { s: '<b>&' })).toBe('剩余<b>&秒');
    await i18n.changeLanguage('en');
    expect(i18n.t('left-seconds', { s: 59 })).toBe('59 s left');
  });

  it('falls back to Chinese for a key only Chinese has, and shows an unknown key as written', async () => {
    i18n.addResource('zh', 'translation', 'only-in-chinese', '仅中文');
    try {
      await i18n.changeLanguage('en');
      expect(i18n.t('only-in-chinese')).toBe('仅中文');
      expect(i18n.t('in neither table')).toBe('in neither table');
    } finally {
      i18n.removeResourceBundle('zh', 'translation');
      i18n.addResourceBundle('zh', 'translation', zh);
    }
  });

  it('starts in Chinese', () => {
    expect(i18n.language).toBe('zh');
  });
});

describe('tables', () => {
  it('keep the texts the pages rely on', () => {
    expect(en['Copied!']).toBe('Color code copied!');
    expect(en['My Lib']).toBe('My Material Library');
    expect(zh['left-seconds']).toBe('剩余{{s}}秒');
    expect(zh['Set']).toBe('已设置');
    expect(zh['Details:']).toBe('详情：');
  });
});

describe('the stored language at start', () => {
  let fake: FakeHost;
  beforeEach(() => {
    fake = new FakeHost({ label: 'main' });
    setHostBackend(fake);
    vi.spyOn(console, 'error').mockImplementation(() => {});
  });
  afterEach(() => {
    setHostBackend(null);
    vi.restoreAllMocks();
  });

  it.each([
    // [stored "language", stored "lang" (the add-in's own), language in force]
    [undefined, undefined, 'zh'],
    ['en', undefined, 'en'],
    ['zh', 'en', 'zh'],
    // the add-in's "5" message stores "lang"; the pages do not follow it
    [undefined, 'en', 'zh'],
    ['fr', undefined, 'zh'],
    ['', undefined, 'zh'],
  ])('"language" %s with "lang" %s starts the window in %s', async (language, lang, expected) => {
    if (language !== undefined) fake.store.set('language', language);
    if (lang !== undefined) fake.store.set('lang', lang);
    expect(await applyStoredLanguage()).toBe(expected);
    expect(i18n.language).toBe(expected);
    expect(document.documentElement.lang).toBe(expected);
    expect(fake.callsTo('get_store')).toEqual([{ key: 'language' }]);
  });

  it('a window reloaded after English was chosen starts in English again', async () => {
    fake.store.set('language', 'en');
    await applyStoredLanguage();
    await i18n.changeLanguage('zh'); // what a reload starts from
    await applyStoredLanguage();
    expect(i18n.t('Wrong password')).toBe('Wrong password');
  });

  it('an unreadable store leaves Chinese and does not reject', async () => {
    fake.handle('get_store', () => {
      throw new HostError('store unavailable', 'get_store');
    });
    await expect(applyStoredLanguage()).resolves.toBe('zh');
    expect(i18n.language).toBe('zh');
  });
});
