import { observer } from 'mobx-react-lite';
import { useCallback, useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useLocation, useNavigate } from 'react-router';
import { hostLog, invoke, listen, logError, STORE_KEYS, windowOfId, type WindowName } from '../host';
import { takeStartLink } from '../addin/startLink';
import { useAddinLink } from '../addin/useAddinLink';
import { parseAddinMessage, routePrefix } from '../addin/wire';
import { useProfileStore } from '../stores';
import { knownPages, routeTarget, switchAhead } from './page/pageTable';
import { Detector } from './detector/Detector';
import { MyDetector } from './detector/MyDetector';
import { watchPolicy, type OfflineReason, type WatcherKind } from './detector/policy';

const SCOPE = 'redirection';
/** Pause between a page's showing event (`PageDefinition.shownBy`) and the switch to it. */
const SHOW_DELAY_MS = 500;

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
  const [which, setWhich] = useState<WindowName>('main');
  const [offline, setOffline] = useState<Error | null>(null);
  if (offline) throw offline;
  const secondary = which === 'secondary';

  const whichRef = useRef(which);
  whichRef.current = which;

  // Route messages wait until the host has said which window this is, so a
  // message for the secondary window is not read with the main one's prefix.
  const windowKnown = useRef(false);
  const waiting = useRef<string[]>([]);

  // Every switch replaces the current entry, and goes to a page of the table:
  // a route no page has shows the window's start page instead of an empty
  // window (which would have no follower left to take the next route).
  const switchTo = useCallback(
    (route: string) => {
      const path = routeTarget(route, whichRef.current);
      if (path !== route) hostLog(SCOPE, `no page at ${route}; showing the start page ${path}`);
      // A switch to another page starts its first request at once, while the
      // page renders (a switch to the page shown changes nothing).
      if (path !== pathRef.current) switchAhead(path);
      void navigate(path, { replace: true });
      return path;
    },
    [navigate],
  );

  const follow = useCallback(
    (message: string) => {
      const read = parseAddinMessage(message);
      if (read.kind === 'category') return;
      const own = whichRef.current;
      const mine = read.kind === 'route' && read.window === own;
      hostLog(SCOPE, `message "${message}", window prefix "${routePrefix(own)}", starts with it: ${mine}`);
      if (read.kind !== 'route') return;
      if (read.window === 'any') switchTo(read.route);
      else if (mine) hostLog(SCOPE, `switched to ${switchTo('/' + read.route)}`);
    },
    [switchTo],
  );

  useEffect(() => {
    let live = true;
    const timers: ReturnType<typeof setTimeout>[] = [];
    const stopLogout = listen('logout', () => store.SetToken(''));
    // Pages the host shows by an event (the profile page on "show_profile_window"),
    // each in its own window only: the other window stays where it is.
    const stopShowing = knownPages()
      .filter((page) => page.shownBy !== undefined)
      .map((page) => {
        let timer: ReturnType<typeof setTimeout> | undefined;
        const stop = listen(page.shownBy!, () => {
          if (!windowKnown.current || whichRef.current !== page.window) return;
          clearTimeout(timer);
          timer = setTimeout(() => switchTo(page.path), SHOW_DELAY_MS);
          timers.push(timer);
        });
        return stop;
      });
    const knowWindow = (answer: WindowName): void => {
      if (!live) return;
      whichRef.current = answer;
      setWhich(answer);
      windowKnown.current = true;
      for (const message of waiting.current.splice(0)) follow(message);
    };
    invoke('get_window_id')
      .then((id) => knowWindow(windowOfId(id)))
      .catch((err: unknown) => {
        logError(SCOPE, 'get_window_id failed', err);
        knowWindow('main');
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
      for (const timer of timers) clearTimeout(timer);
      stopLogout();
      for (const stop of stopShowing) stop();
    };
  }, [store, follow, switchTo]);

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
