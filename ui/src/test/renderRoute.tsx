// Renders the page of a route the way a window does (frame, layout, title
// bar, lazy page code) and waits for the page's code to arrive.

import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { render, type RenderResult } from '@testing-library/react';
import type { ReactNode } from 'react';
import { MemoryRouter } from 'react-router';
import { vi } from 'vitest';
import { AppRoutes } from '../App';

/** True once the frame at `path` no longer shows its loading state. */
function pageLoaded(): boolean {
  return document.querySelector('[data-frame]') !== null && document.querySelector('[data-page-loading]') === null;
}

/**
 * Renders `path` with its own request cache (a fresh one unless given);
 * `beside` is rendered inside the same router (a probe of the location).
 */
export async function renderRoute(path: string, client = new QueryClient(), beside?: ReactNode): Promise<RenderResult> {
  const view = render(
    <QueryClientProvider client={client}>
      <MemoryRouter initialEntries={[path]}>
        <AppRoutes />
        {beside}
      </MemoryRouter>
    </QueryClientProvider>,
  );
  // The first render of a page transforms its whole chunk, which takes a few
  // seconds on a busy machine.
  await vi.waitFor(
    () => {
      if (!pageLoaded()) throw new Error(`page at ${path} still loading`);
    },
    { timeout: 15_000 },
  );
  return view;
}
