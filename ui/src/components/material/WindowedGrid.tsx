import Box from '@mui/material/Box';
import { useEffect, useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import type { PixelSize } from '../../utils/material';
import { LOAD_MORE_DISTANCE, nearBottom } from '../PagedGrid';

export interface WindowedGridProps<T> {
  items: readonly T[];
  /** Outer size of one item, margins included: every item has this size. */
  cell: PixelSize;
  itemKey: (item: T) => string | number;
  renderItem: (item: T) => ReactNode;
  /** Called when a scroll ends within `distance` of the bottom, and when the items do not fill the box. */
  onNearBottom?: () => void;
  distance?: number;
  /** Rows drawn above and below the visible ones. */
  overscanRows?: number;
  /** Drawn under the items (loading, empty and error states). */
  footer?: ReactNode;
  label?: string;
}

interface View {
  width: number;
  height: number;
  top: number;
}

/**
 * A scrolling grid of equal cells that draws only the rows near the visible
 * part, so a listing of a thousand materials scrolls as lightly as one of
 * twenty. Until the box has been measured (or where layout is not available)
 * it draws every item.
 */
export function WindowedGrid<T>({
  items,
  cell,
  itemKey,
  renderItem,
  onNearBottom,
  distance = LOAD_MORE_DISTANCE,
  overscanRows = 3,
  footer,
  label,
}: WindowedGridProps<T>) {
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

  return (
    <Box
      ref={box}
      role="region"
      aria-label={label}
      onScroll={onScroll}
      data-testid="material-grid"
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
        {shown.map((item) => (
          <Box role="listitem" key={itemKey(item)} sx={{ width: cell.width, height: cell.height }}>
            {renderItem(item)}
          </Box>
        ))}
      </Box>
      {footer}
    </Box>
  );
}
