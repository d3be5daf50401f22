import CssBaseline from '@mui/material/CssBaseline';
import GlobalStyles from '@mui/material/GlobalStyles';
import { ThemeProvider } from '@mui/material/styles';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { useEffect, useState, type ComponentType } from 'react';
import { I18nextProvider } from 'react-i18next';
import { Navigate, useLocation } from 'react-router';
import { ErrorBoundary } from './components/ErrorBoundary';
import { ErrorPage } from './components/ErrorPage';
import { currentWindow, hostLog, listen, logError, windowLabel, windowOfLabel } from './host';
import { useAddinLink } from './addin/useAddinLink';
import i18n from './i18n';
import { PageFrame, pageEntry, startPath, whenSwitched } from './components/page';
import { prefetchWindowPages } from './pages/prefetch';
import { PAGE_DEFINITIONS, preloadedPage } from './pages/registry';
import { markStartPageDrawn } from './startMark';
import { defaultStore, ProfileContext } from './stores';
import { globalStyles, theme } from './styles/theme';
import { COMM_VSTO_COMMAND, toAddin } from './addin/wire';

/** Class that lets an element keep the browser's own context menu. */
export const ALLOW_CONTEXT_MENU = 'allow-context-menu';

/**
 * A page's component: the one loaded ahead of the first render, else its lazy
 * chunk. Its effect runs once the page itself (not the loading state) is in
 * the document, which for the window's first page is the start mark's moment.
 */
function PageContent({ path, lazyComponent: Lazy }: { path: string; lazyComponent: ComponentType }) {
  // Chosen once per visit: a page whose code the window loads ahead while it
  // is shown must not be swapped for the other component type (that would
  // mount it afresh and lose what the user did on it).
  const [Loaded] = useState(() => preloadedPage(path) ?? Lazy);
  useEffect(markStartPageDrawn, []);
  return <Loaded />;
}

/**
 * The pages of a window, chosen by the address path (matched exactly and
 * case-sensitively in the page table). "/" and unknown paths show the
 * window's start page, so the window keeps a page and its route follower.
 */
export function AppRoutes() {
  const { pathname } = useLocation();
  const entry = pageEntry(pathname);
  if (!entry) return <Navigate to={startPath(thisWindow())} replace />;
  const { page, Component } = entry;
  return (
    // Keyed by path: a change of route mounts the new page's frame, title
    // bar and route follower afresh instead of reusing the old.
    <PageFrame key={page.path} page={page}>
      <PageContent path={page.path} lazyComponent={Component} />
    </PageFrame>
  );
}

/** The window this document is in; without a bridge it counts as the main window. */
function thisWindow() {
  try {
    return windowOfLabel(windowLabel());
  } catch (err) {
    logError('App', 'the window label is not known; counting as the main window', err);
    return 'main';
  }
}

/** Suppresses the context menu unless the clicked element itself allows it. */
export function onContextMenu(event: MouseEvent): void {
  const target = event.target;
  if (target instanceof Element && target.classList.contains(ALLOW_CONTEXT_MENU)) return;
  event.preventDefault();
}

/** Reads the language code of a "changeLanguage" payload: JSON text (or an object) with "lng". */
export function languageOf(payload: unknown): string | null {
  let value: unknown = payload;
  if (typeof payload === 'string') {
    try {
      value = JSON.parse(payload) as unknown;
    } catch (err) {
      logError('App', `changeLanguage payload is not JSON: ${payload}`, err);
      return null;
    }
  }
  if (typeof value !== 'object' || value === null) return null;
  const lng = (value as { lng?: unknown }).lng;
  return typeof lng === 'string' && lng !== '' ? lng : null;
}

/** The window rules every page lives under: link, context menu, language, close. */
function useWindowRules(): void {
  const link = useAddinLink();
  const send = link.send;

  // Once the first page is on screen, the pages this window is sent to load in idle time.
  useEffect(() => {
    return prefetchWindowPages(PAGE_DEFINITIONS, thisWindow());
  }, []);

  useEffect(() => {
    document.addEventListener('contextmenu', onContextMenu);
    return () => document.removeEventListener('contextmenu', onContextMenu);
  }, []);

  useEffect(
    () =>
      listen('changeLanguage', ({ event, payload }) => {
        hostLog('App', `${event} ${typeof payload === 'string' ? payload : JSON.stringify(payload)}`);
        const lng = languageOf(payload);
        if (lng) i18n.changeLanguage(lng).catch((err: unknown) => logError('App', 'changing language failed', err));
      }),
    [],
  );

  // A show the host holds for this page goes ahead once a route switch on its
  // way has reached the document (and so has laid the window out).
  useEffect(() => {
    const win = currentWindow();
    return win.onShowRequested(() =>
      whenSwitched(() => {
        win.readyToShow().catch((err: unknown) => logError('App', 'answering a held show failed', err));
      }),
    );
  }, []);

  useEffect(() => {
    const win = currentWindow();
    return win.onCloseRequested(() => {
      win.hide().catch((err: unknown) => logError('App', 'hiding on close failed', err));
      send(toAddin(COMM_VSTO_COMMAND.ACTIVATE_WINDOW));
    });
  }, [send]);
}

export default function App() {
  const [queryClient] = useState(() => new QueryClient());
  useWindowRules();
  return (
    <I18nextProvider i18n={i18n}>
      <ThemeProvider theme={theme}>
        <CssBaseline />
        <GlobalStyles styles={globalStyles} />
        <QueryClientProvider client={queryClient}>
          <ProfileContext.Provider value={defaultStore}>
            <ErrorBoundary fallback={(error, reset) => <ErrorPage error={error} resetErrorBoundary={reset} />}>
              <AppRoutes />
            </ErrorBoundary>
          </ProfileContext.Provider>
        </QueryClientProvider>
      </ThemeProvider>
    </I18nextProvider>
  );
}
