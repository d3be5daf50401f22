import PushPinIcon from '@mui/icons-material/PushPin';
import RefreshIcon from '@mui/icons-material/Refresh';
import RemoveIcon from '@mui/icons-material/Remove';
import Box from '@mui/material/Box';
import IconButton from '@mui/material/IconButton';
import type { MouseEvent, ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { currentWindow, hostLog, logError } from '../../host';
import { useEscapeHides } from '../../hooks/useEscapeHides';
import { useOnTopMain } from '../../hooks/useOnTopMain';
import type { SearchHistory } from '../../hooks/useSearchHistory';
import { PRIMARY_MAIN } from '../../utils/constants';
import { CloseButton, TITLE_RIGHT, titleBarHeight } from '../LUMORABar';
import { SearchBox } from './SearchBox';

export interface TitleStripProps {
  /** Log scope of the page. */
  scope: string;
  search: string;
  onSearchChange: (text: string) => void;
  /** Runs the search: Enter, the magnifier or the refresh button (the history is already updated). */
  onSearch: (text: string) => void;
  history: SearchHistory;
  /** Called after the close button has hidden the window. */
  onClose?: () => void;
  /** Drawn between the search box and the refresh button. */
  children?: ReactNode;
}

function startDragging(scope: string) {
  return (event: MouseEvent): void => {
    if (event.button !== 0) return;
    currentWindow()
      .startDragging()
      .catch((err: unknown) => logError(scope, 'start dragging failed', err));
  };
}

const stop = (event: MouseEvent): void => event.stopPropagation();

/**
 * The title strip of the material pages: a drag region with the search box
 * and its history, then refresh, minimise, pin (the stored "onTopMain") and
 * close (hides the window).
 */
export function TitleStrip({ scope, search, onSearchChange, onSearch, history, onClose, children }: TitleStripProps) {
  const { t } = useTranslation();
  const { onTop, toggle } = useOnTopMain(scope);

  const runSearch = (): void => {
    history.record(search);
    onSearch(search);
  };
  const minimize = (): void => {
    currentWindow()
      .minimize()
      .catch((err: unknown) => logError(scope, 'minimize failed', err));
  };
  const close = (): void => {
    currentWindow()
      .hide()
      .catch((err: unknown) => logError(scope, 'hide failed', err));
    hostLog(scope, 'close the tab');
    onClose?.();
  };
  useEscapeHides(close);

  return (
    <Box
      data-drag-region="true"
      onMouseDown={startDragging(scope)}
      sx={{
        height: titleBarHeight,
        flexShrink: 0,
        display: 'flex',
        alignItems: 'center',
        gap: 1.5,
        px: `${TITLE_RIGHT}px`,
        bgcolor: '#fff',
        borderBottom: '1px solid #EEEEEE',
      }}
    >
      <SearchBox value={search} onChange={onSearchChange} onSearch={runSearch} history={history} />
      <Box sx={{ flex: 1, display: 'flex', alignItems: 'center', minWidth: 0 }}>{children}</Box>
      <Box sx={{ display: 'flex', alignItems: 'center' }} onMouseDown={stop}>
        <IconButton size="small" aria-label={t('Refresh')} onClick={runSearch} data-testid="refresh-button">
          <RefreshIcon fontSize="small" />
        </IconButton>
        <IconButton size="small" aria-label={t('Minimize')} onClick={minimize}>
          <RemoveIcon fontSize="small" />
        </IconButton>
        <IconButton
          size="small"
          aria-label={t('Always on top')}
          aria-pressed={onTop}
          onClick={toggle}
          data-testid="pin-button"
        >
          <PushPinIcon fontSize="small" sx={{ color: onTop ? PRIMARY_MAIN : '#BBBBBB' }} />
        </IconButton>
        <CloseButton label={t('Close')} onClose={close} testId="close-button" />
      </Box>
    </Box>
  );
}
