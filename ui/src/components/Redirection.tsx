import { observer } from 'mobx-react-lite';
import { useCallback, useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useLocation, useNavigate } from 'react-router';
import { hostLog, invoke, listen, logError, STORE_KEYS } from '../host';
import { takeStartLink } from '../addin/startLink';
import { useAddinLink } from '../addin/useAddinLink';
import { useProfileStore } from '../stores';
import { switchAhead } from './page/switchAhead';
import { Detector } from './detector/Detector';
import { MyDetector } from './detector/MyDetector';
import { watchPolicy, type OfflineReason, type WatcherKind } from './detector/policy';

const SCOPE = 'redirection';
/** Route prefixes of add-in messages, by window. */
export const MAIN_PREFIX = '1';
export const SECONDARY_PREFIX = '4';
const PROFILE_DELAY_MS = 500;

export interface RedirectionProps {
  /** Given by the error page only: called on every report that the window is online. */
  refresh?: () => void;
  /** The page neither signs out nor shows the error page when a watcher reports offline. */
  ignoreOff?: boolean;
}

/**
 * Follows the add-in's route messages for this window, picks up the stored
 * sign-in, and mounts the status watcher. Draws nothing.
 */
export const Redirection = observer(function Redirection({ refresh, ignoreOff = false }: RedirectionProps) {
  const store = useProfileStore();
  const navigate = useNavigate();
  const location = useLocation();
  const pathRef = useRef(location.pathname);
  pathRef.current = location.pathname;
  const { t } = useTranslation();
  // Until the host answers, the window counts as the main window.
  const [secondary, setSecondary] = useState(false);
  const [offline, setOffline] = useState<Error | null>(null);
  if (offline) throw offline;

  const prefix = secondary ? SECONDARY_PREFIX : MAIN_PREFIX;
  const prefixRef = useRef(prefix);
  prefixRef.current = prefix;

  // Route messages wait until the host has said which window this is, so a
  // message for the secondary window is not read with the main one's prefix.
  const windowKnown = useRef(false);
  const waiting = useRef<string[]>([]);

  const follow = useCallback(
    (message: string) => {
      if (message.includes('catalog')) return;
      const own = prefixRef.current;
      const mine = message.startsWith(own);
      hostLog(SCOPE, `message "${message}", window prefix "${own}", starts with it: ${mine}`);
      // A switch to another page starts its first request at once, while the
      // page renders (a switch to the page shown changes nothing).
      const switchTo = (path: string) => {
        if (path !== pathRef.current) switchAhead(path);
        void navigate(path, { replace: true });
      };
      if (message.startsWith('a')) {
        switchTo(`/${message}`);
      } else if (mine) {
        const route = message.slice(own.length);
        switchTo(`/${route}`);
        hostLog(SCOPE, `switched to /${route}`);
      }
    },
    [navigate],
  );

  useEffect(() => {
    let live = true;
    let profileTimer: ReturnType<typeof setTimeout> | undefined;
    const stopLogout = listen('logout', () => store.SetToken(''));
    const stopProfile = listen('show_profile_window', () => {
      // The profile is the main window's page; the secondary window stays.
      if (!windowKnown.current || prefixRef.current !== MAIN_PREFIX) return;
      clearTimeout(profileTimer);
      profileTimer = setTimeout(() => void navigate('/5', { replace: true }), PROFILE_DELAY_MS);
    });
    const knowWindow = (isSecondary: boolean): void => {
      if (!live) return;
      prefixRef.current = isSecondary ? SECONDARY_PREFIX : MAIN_PREFIX;
      setSecondary(isSecondary);
      windowKnown.current = true;
      for (const message of waiting.current.splice(0)) follow(message);
    };
    invoke('get_window_id')
      .then((id) => knowWindow(id === 1))
      .catch((err: unknown) => {
        logError(SCOPE, 'get_window_id failed', err);
        knowWindow(false);
      });
    invoke('get_store', { key: STORE_KEYS.token })
      .then((token) => {
        if (!live || typeof token !== 'string' || token === '') return;
        store.SetToken(token);
        hostLog(SCOPE, 'get token from store and then set to profile');
      })
      .catch((err: unknown) => logError(SCOPE, 'reading the stored token failed', err));
    return () => {
      live = false;
      clearTimeout(profileTimer);
      stopLogout();
      stopProfile();
    };
  }, [store, navigate, follow]);

  const onMessage = useCallback(
    (message: string) => {
      if (!windowKnown.current) {
        waiting.current.push(message);
        return;
      }
      follow(message);
    },
    [follow],
  );
  // The window's start link, opened before the front end loaded, is this
  // follower's to keep: what the add-in sent meanwhile arrives here.
  useAddinLink({ onMessage, adopt: takeStartLink });

  const onReport = (from: WatcherKind) => (online: boolean, reason: OfflineReason) => {
    switch (watchPolicy({ from, online, reason }, refresh !== undefined, ignoreOff)) {
      case 'refresh':
        refresh?.();
        break;
      case 'signOut':
        store.SetToken('');
        break;
      case 'raiseOffline':
        setOffline(new Error(t('You are offline!')));
        break;
      case 'none':
        break;
    }
  };

  const token = store.token;
  if (token !== '' && !secondary) return <MyDetector token={token} onReport={onReport('MyDetector')} />;
  return <Detector onReport={onReport('Detector')} />;
});
