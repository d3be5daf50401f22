import Box from '@mui/material/Box';
import Tab from '@mui/material/Tab';
import Tabs from '@mui/material/Tabs';
import { useCallback, useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { TFunction } from 'i18next';
import { useAddinLink } from '../../addin/useAddinLink';
import { toAddinMessage } from '../../addin/wire';
import { currentWindow, dialog, emit, fs, invoke, logError, STORE_KEYS } from '../../host';
import { PageLoading } from '../../components/page';
import { useHostEvent } from '../../hooks/useHostEvent';
import { useSingleRun } from '../../hooks/useSingleRun';
import { forgetStoredSetting, useStoredSetting } from '../../hooks/useStoredSetting';
import i18n, { LANGUAGES, type Language } from '../../i18n';
import { FunctionTab } from './FunctionTab';
import { GeneralTab } from './GeneralTab';
import { useFreeSpace } from './useFreeSpace';
import { QUICK_TOOL_COUNT, TOOL_COUNT } from './toolRules';
import { SCOPE, useToolSettings } from './useToolSettings';

/** Title of the clear-cache confirmation (fixed text). */
export const CLEAR_CACHE_TITLE = 'lumora-warning';

/** The question of the clear-cache confirmation (the English text is the fixed one). */
export function clearCacheQuestion(t: TFunction, folder: string): string {
  return t('Do you want to clear all cache in {{folder}}?', { folder });
}

function isLanguage(code: string): code is Language {
  return (LANGUAGES as readonly string[]).includes(code);
}

type TabName = 'function' | 'general';

/**
 * The settings page: which tools the add-in shows, the UI language, the cache
 * folder, and clearing the stored sign-in. Every change goes to the store and
 * to the add-in at once.
 */
export function Setting() {
  const { t } = useTranslation();
  const link = useAddinLink();
  const send = link.send;
  const [tab, setTab] = useState<TabName>('function');
  const tools = useToolSettings(send);
  const appType = useStoredSetting(STORE_KEYS.appType, '');
  const language = useStoredSetting(STORE_KEYS.language, 'zh');
  const cache = useStoredSetting(STORE_KEYS.cache, '');
  const [signedIn, setSignedIn] = useState(false);
  const [cacheBusy, runCacheTask] = useSingleRun();
  const [cacheCleared, setCacheCleared] = useState(0);
  const freeSpace = useFreeSpace(tab === 'general' && cache.loaded ? cache.value : '', cacheCleared, SCOPE);

  // The stored language applies to this window as soon as it is read.
  const languageApplied = useRef(false);
  useEffect(() => {
    if (!language.fresh || languageApplied.current) return;
    languageApplied.current = true;
    if (isLanguage(language.value) && language.value !== i18n.language) {
      i18n.changeLanguage(language.value).catch((err: unknown) => logError(SCOPE, 'changing language failed', err));
    }
  }, [language.fresh, language.value]);

  const readToken = useCallback(() => {
    invoke('get_store', { key: STORE_KEYS.token })
      .then((token) => setSignedIn(typeof token === 'string' && token !== ''))
      .catch((err: unknown) => logError(SCOPE, 'reading the token failed', err));
  }, []);
  useEffect(readToken, [readToken]);
  useHostEvent('get-store', ({ payload }) => {
    if (payload.key === STORE_KEYS.token) setSignedIn(payload.value !== '');
  });
  useHostEvent('logout', () => setSignedIn(false));

  const chooseLanguage = async (code: Language) => {
    await language.set(code).catch((err: unknown) => logError(SCOPE, 'storing the language failed', err));
    await emit('changeLanguage', JSON.stringify({ lng: code })).catch((err: unknown) =>
      logError(SCOPE, 'emitting changeLanguage failed', err),
    );
    send(toAddinMessage.setLanguage(code));
    send(toAddinMessage.activateWindow());
  };

  const selectLocation = () =>
    runCacheTask(async () => {
      try {
        const chosen = await dialog.open({ directory: true, defaultPath: cache.value || undefined });
        const folder = Array.isArray(chosen) ? chosen[0] : chosen;
        if (!folder) return;
        await cache.set(folder);
      } catch (err) {
        logError(SCOPE, 'choosing the cache folder failed', err);
      }
    });

  const clearCache = () =>
    runCacheTask(async () => {
      const folder = cache.value;
      if (folder === '') return;
      let confirmed = false;
      try {
        // A native box: its title and buttons come in the page's language too.
        confirmed = await dialog.confirm(clearCacheQuestion(t, folder), {
          title: t(CLEAR_CACHE_TITLE),
          kind: 'warning',
          okLabel: t('Confirm'),
          cancelLabel: t('Cancel'),
        });
      } catch (err) {
        logError(SCOPE, 'the clear-cache confirmation failed', err);
      }
      if (!confirmed) return;
      try {
        await fs.removeDir(folder, { recursive: true });
        await fs.createDir(folder, { recursive: true });
      } catch (err) {
        logError(SCOPE, `clearing the cache in ${folder} failed`, err);
      }
      setCacheCleared((n) => n + 1); // the free space has changed
    });

  const clearLogin = async () => {
    setSignedIn(false);
    // A tool change still on its way must not write the keys back afterwards.
    await tools.settled();
    for (const key of [STORE_KEYS.tools, STORE_KEYS.quickTools, STORE_KEYS.token]) {
      forgetStoredSetting(key);
      await invoke('delete_store', { key }).catch((err: unknown) => logError(SCOPE, `deleting ${key} failed`, err));
    }
    send(toAddinMessage.setVisibleEditTools(new Array<boolean>(TOOL_COUNT).fill(true)));
    send(toAddinMessage.setQuickTools(new Array<boolean>(QUICK_TOOL_COUNT).fill(true)));
    await currentWindow()
      .hide()
      .catch((err: unknown) => logError(SCOPE, 'hiding the window failed', err));
  };

  const lang: Language = language.value === 'en' ? 'en' : 'zh';
  return (
    <Box data-page="Setting" data-tab={tab} sx={{ height: '100%', display: 'flex', flexDirection: 'column' }}>
      <Tabs
        value={tab}
        onChange={(_, value: TabName) => setTab(value)}
        variant="fullWidth"
        sx={{ minHeight: 40, borderBottom: 1, borderColor: 'divider', '& .MuiTab-root': { minHeight: 40, py: 0 } }}
      >
        <Tab id="tab-function" value="function" label={t('Function')} />
        <Tab id="tab-general" value="general" label={t('General')} onClick={readToken} />
      </Tabs>
      <Box sx={{ flex: 1, minHeight: 0, overflow: 'auto' }}>
        {tab === 'function' && !tools.loaded ? (
          <PageLoading />
        ) : tab === 'function' ? (
          <FunctionTab flags={tools.flags} appType={appType.value} onChange={tools.apply} />
        ) : (
          <GeneralTab
            language={lang}
            onChooseLanguage={(code) => void chooseLanguage(code)}
            cache={cache.loaded ? cache.value : ''}
            freeSpace={freeSpace}
            onSelectLocation={() => void selectLocation()}
            onClearCache={() => void clearCache()}
            cacheBusy={cacheBusy}
            signedIn={signedIn}
            onClearLogin={() => void clearLogin()}
          />
        )}
      </Box>
    </Box>
  );
}
