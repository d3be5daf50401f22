import Box from '@mui/material/Box';
import CircularProgress from '@mui/material/CircularProgress';
import { Suspense, useEffect, type ReactNode } from 'react';
import { LUMORABar } from '../LUMORABar';
import type { PageDefinition } from './definition';
import { frameMounted } from './showGate';

/** Shown while a page's code is loading, below its title bar. */
export function PageLoading() {
  return (
    <Box
      role="progressbar"
      aria-busy="true"
      data-page-loading
      sx={{ display: 'flex', justifyContent: 'center', pt: 6 }}
    >
      <CircularProgress size={28} />
    </Box>
  );
}

/**
 * What every page stands in: the window layout of its definition (given when
 * the frame mounts, unless the route switch sent it ahead), its title bar,
 * and a loading state while its code arrives.
 */
export function PageFrame({ page, children }: { page: PageDefinition; children: ReactNode }) {
  // Once per page: the frame is keyed by the page's path.
  useEffect(() => frameMounted(page.path, page.layout), [page]);
  return (
    <Box data-frame={page.name} sx={{ height: '100%', display: 'flex', flexDirection: 'column' }}>
      {page.titleBar && <LUMORABar {...page.titleBar} helpWindow={page.window === 'secondary'} />}
      <Box sx={{ flex: 1, minHeight: 0, position: 'relative' }}>
        <Suspense fallback={<PageLoading />}>{children}</Suspense>
      </Box>
    </Box>
  );
}
