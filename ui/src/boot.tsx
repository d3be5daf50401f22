// The front end, loaded by the entry script (index.tsx) once the window's
// add-in link is on its way: language, the bridge, the first page, the render.
// The stored language is read over the bridge and applied before the first
// render, on every start and reload, so no page draws in the other language.

import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { BrowserRouter } from 'react-router';
import App from './App';
import { connectHost } from './host';
import { applyStoredLanguage, initI18n } from './i18n';
import { preloadPage } from './pages/registry';

initI18n();

const container = document.getElementById('root');
if (!container) throw new Error('the page has no #root element');
const root = createRoot(container);

function render(): void {
  root.render(
    <StrictMode>
      <BrowserRouter>
        <App />
      </BrowserRouter>
    </StrictMode>,
  );
}

// The window's first page loads while the bridge connects. Should it fail,
// the router loads it again (and shows the failure) as for any other page.
const firstPage = preloadPage(window.location.pathname).catch((err: unknown) => {
  console.error('[pages] could not load the first page ahead of rendering', err);
});

// Pages read the host's configuration synchronously, so the bridge is
// connected before the first render. Without it the pages still render;
// their host calls then fail and are logged where they are made.
connectHost().then(
  () => Promise.all([firstPage, applyStoredLanguage()]).then(render),
  (err: unknown) => {
    console.error('[host] could not connect to the host bridge', err);
    void firstPage.then(render);
  },
);
