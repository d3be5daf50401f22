// What a person sees with English chosen: every page of these routes, drawn
// in English, shows no Han character in its text, placeholders, labels or
// titles (the language's own name "中文" aside, which is no translation).

import { act, cleanup } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import {
  installMaterialEnvironment,
  mountMaterialPage,
  settle,
  uninstallMaterialEnvironment,
  type MaterialHarness,
} from '../test/materialHarness';
import i18n from '.';
import { hanTexts } from '../test/screenText';

let h: MaterialHarness;
beforeEach(async () => {
  h = installMaterialEnvironment();
  await act(() => i18n.changeLanguage('en'));
});
afterEach(async () => {
  cleanup();
  uninstallMaterialEnvironment();
  await act(() => i18n.changeLanguage('zh'));
});

describe('English chosen: no Chinese on screen', { timeout: 30000 }, () => {
  it.each([
    '/4',
    '/5',
    '/2',
    '/3',
    '/6',
    '/7',
    '/setting',
    '/about',
    '/help',
    '/feedback',
    '/online_material',
    '/uploader',
  ])('on %s', async (route) => {
    // The settings page takes the stored language when it opens.
    h.fake.store.set('language', 'en');
    await mountMaterialPage(h, route, 'tok-1');
    await settle();
    expect([...new Set(hanTexts())]).toEqual([]);
  });
});
