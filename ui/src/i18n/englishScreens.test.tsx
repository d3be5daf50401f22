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

const HAN = /[\u3400-\u9fff\uf900-\ufaff]/;
const SAME_IN_EVERY_LANGUAGE = new Set(['中文']);

/** Han texts on screen: text nodes and the attributes a person or a screen reader meets. */
function hanOnScreen(): string[] {
  const found = new Set<string>();
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const text = (node.textContent ?? '').trim();
    if (text && HAN.test(text) && !node.parentElement?.closest('script, style')) found.add(text);
  }
  for (const el of Array.from(document.body.querySelectorAll('[placeholder], [aria-label], [title], [alt]'))) {
    for (const attr of ['placeholder', 'aria-label', 'title', 'alt']) {
      const text = el.getAttribute(attr)?.trim();
      if (text && HAN.test(text)) found.add(text);
    }
  }
  return [...found].filter((t) => !SAME_IN_EVERY_LANGUAGE.has(t));
}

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
    expect(hanOnScreen()).toEqual([]);
  });
});
