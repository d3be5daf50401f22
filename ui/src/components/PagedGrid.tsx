import Box from '@mui/material/Box';
import Button from '@mui/material/Button';
import CircularProgress from '@mui/material/CircularProgress';
import Typography from '@mui/material/Typography';
import type { ReactNode, UIEvent } from 'react';
import { useTranslation } from 'react-i18next';
import type { PagedList } from '../hooks/usePagedList';

/** Distance from the bottom, in pixels, at which the next page is asked for. */
export const LOAD_MORE_DISTANCE = 100;

export interface PagedGridProps<T> {
  list: PagedList<T>;
  renderItem: (item: T, index: number) => ReactNode;
  itemKey: (item: T, index: number) => string | number;
  /** Smallest width of a column; the grid fits as many as the width allows. */
  minItemWidth?: number;
  gap?: number;
  /** Shown when the listing is empty (a string-table key, or content). */
  empty?: ReactNode;
  distance?: number;
  /** Accessible name of the grid. */
  label?: string;
}

/** True when the scrolled box is within `distance` of its end. */
export function nearBottom(el: Pick<HTMLElement, 'scrollHeight' | 'scrollTop' | 'clientHeight'>, distance: number) {
  return el.scrollHeight - el.scrollTop - el.clientHeight <= distance;
}

/**
 * A scrolling grid over a paged list: the next page loads when the user
 * scrolls within `distance` of the bottom; loading, empty and error states
 * are shown in place (an error keeps what was loaded and offers a retry).
 */
export function PagedGrid<T>({
  list,
  renderItem,
  itemKey,
  minItemWidth = 160,
  gap = 12,
  empty,
  distance = LOAD_MORE_DISTANCE,
  label,
}: PagedGridProps<T>) {
  const { t } = useTranslation();
  const onScroll = (event: UIEvent<HTMLElement>) => {
    if (nearBottom(event.currentTarget, distance)) list.loadMore();
  };
  const firstLoad = list.loading && list.items.length === 0;
  const isEmpty = !list.loading && !list.error && list.items.length === 0 && list.page > 0;

  return (
    <Box
      role="region"
      aria-label={label}
      aria-busy={list.loading}
      onScroll={onScroll}
      sx={{ height: '100%', overflowY: 'auto', p: 1 }}
      data-testid="paged-grid"
    >
      {list.items.length > 0 && (
        <Box
          role="list"
          sx={{
            display: 'grid',
            gridTemplateColumns: `repeat(auto-fill, minmax(${minItemWidth}px, 1fr))`,
            gap: `${gap}px`,
          }}
        >
          {list.items.map((item, i) => (
            <Box role="listitem" key={itemKey(item, i)}>
              {renderItem(item, i)}
            </Box>
          ))}
        </Box>
      )}
      {firstLoad && (
        <Box sx={{ display: 'flex', justifyContent: 'center', pt: 6 }}>
          <CircularProgress size={28} aria-label={t('Loading...')} />
        </Box>
      )}
      {list.loading && !firstLoad && (
        <Box sx={{ display: 'flex', justifyContent: 'center', py: 1 }}>
          <CircularProgress size={20} aria-label={t('Loading...')} />
        </Box>
      )}
      {isEmpty && (
        <Typography data-state="empty" color="text.secondary" sx={{ textAlign: 'center', pt: 6 }}>
          {typeof empty === 'string' ? t(empty) : (empty ?? t('Nothing here yet'))}
        </Typography>
      )}
      {list.error && (
        <Box data-state="error" sx={{ textAlign: 'center', py: 3 }}>
          <Typography color="error" sx={{ mb: 1 }}>
            {t('Could not load. Check your network and try again.')}
          </Typography>
          <Button variant="outlined" size="small" onClick={list.retry}>
            {t('Retry')}
          </Button>
        </Box>
      )}
    </Box>
  );
}
