// The string tables and the lookup every page uses. Keys are whole phrases:
// a full stop or colon inside a key is part of it, never a path or namespace
// separator. A key missing in the current language falls back to Chinese,
// then to the key itself.

import i18n from 'i18next';
import { initReactI18next } from 'react-i18next';
import en from './en.json';
import zh from './zh.json';

export const LANGUAGES = ['zh', 'en'] as const;
export type Language = (typeof LANGUAGES)[number];

export const resources = {
  zh: { translation: zh as Record<string, string> },
  en: { translation: en as Record<string, string> },
};

let initialised = false;

/** Loads both tables and makes Chinese current; safe to call more than once. */
export function initI18n(): typeof i18n {
  if (initialised) return i18n;
  initialised = true;
  void i18n.use(initReactI18next).init({
    resources,
    lng: 'zh',
    fallbackLng: 'zh',
    keySeparator: false,
    nsSeparator: false,
    // Values go into React text nodes, which escape them already.
    interpolation: { escapeValue: false },
    returnNull: false,
    returnEmptyString: true,
    initAsync: false,
  });
  return i18n;
}

/** The language code in force ("zh" at start). */
export function currentLanguage(): string {
  return i18n.language || 'zh';
}

initI18n();

// Screen readers pick their voice from the document's language.
i18n.on('languageChanged', (lng: string) => {
  if (typeof document !== 'undefined') document.documentElement.lang = lng;
});

export default i18n;
