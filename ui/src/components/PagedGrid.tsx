import Box from '@mui/material/Box';
import Button from '@mui/material/Button';
import CircularProgress from '@mui/material/CircularProgress';
import Typography from '@mui/material/Typography';
import { useEffect, useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import type { PixelSize } from '../utils/material';

/** Distance from the bottom, in pixels, at which the next page is asked for. */
export const LOAD_MORE_DISTANCE = 100;

/** True when the scrolled box is within `distance` of its end. */
export function nearBottom(el: Pick<HTMLElement, 'scrollHeight' | 'scrollTop' | 'clientHeight'>, distance: number) {
  return el.scrollHeight - el.scrollTop - el.clientHeight <= distance;
}

/** Where a listing stands, shown under its items. */
export interface ListingState {
  /** A page is being loaded. */
  loading?: boolean;
  /** The last load failed: a message and a retry button are shown. */
  error?: Error | null;
  onRetry?: () => void;
}

export interface PagedGridProps<T> {
  items: readonly T[];
  /** Outer size of one item, margins included: every item has this size. */
  cell: PixelSize;
  itemKey: (item: T) => string | number;
  /** `firstScreen`: the item is among those that fill the box before any scrolling. */
  renderItem: (item: T, place: { firstScreen: boolean }) => ReactNode;
  /** Called when a scroll ends within `distance` of the bottom, and when the items do not fill the box. */
  onNearBottom?: () => void;
  state?: ListingState;
  /** Shown when there are no items and nothing is loading or failed. */
  empty?: ReactNode;
  distance?: number;
  /** Rows drawn above and below the visible ones. */
  overscanRows?: number;
  label?: string;
  testId?: string;
}

interface View {
  width: number;
  height: number;
  top: number;
}

function StateLine({ state, hasItems, empty }: { state: ListingState; hasItems: boolean; empty: ReactNode }) {
  const { t } = useTranslation();
  if (state.loading) {
    return (
      <Box sx={{ display: 'flex', justifyContent: 'center', py: hasItems ? 1 : 6 }}>
        <CircularProgress size={hasItems ? 20 : 28} aria-label={t('Loading...')} />
      </Box>
    );
  }
  if (state.error) {
    return (
      <Box data-state="error" sx={{ textAlign: 'center', py: 3 }}>
        <Typography color="error" sx={{ mb: 1 }}>
          {t('Could not load. Check your network and try again.')}
        </Typography>
        {state.onRetry && (
          <Button variant="outlined" size="small" onClick={state.onRetry}>
            {t('Retry')}
          </Button>
        )}
      </Box>
    );
  }
  return hasItems ? null : <>{empty}</>;
}

/**
 * The grid of the material pages: equal cells in a scrolling box that draws
 * only the rows near the visible part (a listing of a thousand materials
 * scrolls as lightly as one of twenty), asks for more near the bottom, and
 * shows loading, error and empty states under the items. Until the box has
 * been measured (or where layout is not available) it draws every item.
 */
export function PagedGrid<T>({
  items,
  cell,
  itemKey,
  renderItem,
  onNearBottom,
  state = {},
  empty = null,
  distance = LOAD_MORE_DISTANCE,
  overscanRows = 3,
  label,
  testId = 'paged-grid',
}: PagedGridProps<T>) {
  const box = useRef<HTMLDivElement>(null);
  const [view, setView] = useState<View>({ width: 0, height: 0, top: 0 });
  const frame = useRef(0);
  const near = useRef(onNearBottom);
  near.current = onNearBottom;

  useLayoutEffect(() => {
    const el = box.current;
    if (!el) return;
    const measure = (): void => setView({ width: el.clientWidth, height: el.clientHeight, top: el.scrollTop });
    measure();
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(measure);
    observer.observe(el);
    return () => observer.disconnect();
  }, []);

  useEffect(() => () => cancelAnimationFrame(frame.current), []);

  // Items that do not fill the box leave nothing to scroll: ask for more at once.
  useEffect(() => {
    const el = box.current;
    if (el && el.clientHeight > 0 && nearBottom(el, distance)) near.current?.();
  }, [items.length, view.width, view.height, distance]);

  const onScroll = (): void => {
    const el = box.current;
    if (!el) return;
    if (nearBottom(el, distance)) near.current?.();
    cancelAnimationFrame(frame.current);
    frame.current = requestAnimationFrame(() =>
      setView({ width: el.clientWidth, height: el.clientHeight, top: el.scrollTop }),
    );
  };

  const measured = view.width > 0 && view.height > 0;
  const columns = measured ? Math.max(1, Math.floor(view.width / cell.width)) : items.length || 1;
  const rows = Math.ceil(items.length / columns);
  const firstRow = measured ? Math.max(0, Math.floor(view.top / cell.height) - overscanRows) : 0;
  const lastRow = measured ? Math.min(rows, Math.ceil((view.top + view.height) / cell.height) + overscanRows) : rows;
  const shown = items.slice(firstRow * columns, lastRow * columns);
  // What fills the box unscrolled (before it is measured: the first three rows of five).
  const firstScreen = measured ? Math.ceil(view.height / cell.height) * columns : 15;

  return (
    <Box
      ref={box}
      role="region"
      aria-label={label}
      aria-busy={Boolean(state.loading)}
      onScroll={onScroll}
      data-testid={testId}
      sx={{ height: '100%', overflowY: 'auto', position: 'relative' }}
    >
      <Box
        role="list"
        sx={{
          display: 'flex',
          flexWrap: 'wrap',
          alignContent: 'flex-start',
          width: measured ? columns * cell.width : '100%',
          pt: `${firstRow * cell.height}px`,
          pb: `${Math.max(0, rows - lastRow) * cell.height}px`,
          boxSizing: 'content-box',
        }}
      >
        {shown.map((item, i) => (
          <Box role="listitem" key={itemKey(item)} sx={{ width: cell.width, height: cell.height }}>
            {renderItem(item, { firstScreen: firstRow * columns + i < firstScreen })}
          </Box>
        ))}
      </Box>
      <StateLine state={state} hasItems={items.length > 0} empty={empty} />
    </Box>
  );
}
