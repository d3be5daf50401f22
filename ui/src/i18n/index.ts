// The string tables and the lookup every page uses. Keys are whole phrases:
// a full stop or colon inside a key is part of it, never a path or namespace
// separator. A key missing in the current language falls back to Chinese,
// then to the key itself.

import i18n from 'i18next';
import { initReactI18next } from 'react-i18next';
import { invoke, logError } from '../host';
import en from './en.json';
import zh from './zh.json';

export const LANGUAGES = ['zh', 'en'] as const;
export type Language = (typeof LANGUAGES)[number];

/** Store key of the pages' language (the add-in keeps its own under "lang"). */
export const LANGUAGE_KEY = 'language';

export function isLanguage(code: unknown): code is Language {
  return typeof code === 'string' && (LANGUAGES as readonly string[]).includes(code);
}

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
  // The document says which language it is in (screen readers, hyphenation).
  const markDocument = (lng: string): void => {
    if (typeof document !== 'undefined') document.documentElement.lang = lng;
  };
  markDocument(i18n.language);
  i18n.on('languageChanged', markDocument);
  return i18n;
}

/**
 * Reads the stored language and makes it current. Every window runs this
 * before its first page draws, on start and on every reload, so a page never
 * shows the other language first. An unreadable or unknown value leaves
 * Chinese; never rejects.
 */
export async function applyStoredLanguage(): Promise<Language> {
  initI18n();
  let stored: unknown;
  try {
    stored = await invoke('get_store', { key: LANGUAGE_KEY });
  } catch (err) {
    logError('i18n', 'reading the stored language failed', err);
    return currentLanguage() === 'en' ? 'en' : 'zh';
  }
  if (!isLanguage(stored)) return currentLanguage() === 'en' ? 'en' : 'zh';
  if (stored !== i18n.language) {
    await i18n.changeLanguage(stored).catch((err: unknown) => logError('i18n', 'changing language failed', err));
  }
  return stored;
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
