import CloseIcon from '@mui/icons-material/Close';
import DeleteOutlineIcon from '@mui/icons-material/DeleteOutlined';
import SearchIcon from '@mui/icons-material/Search';
import Box from '@mui/material/Box';
import Chip from '@mui/material/Chip';
import IconButton from '@mui/material/IconButton';
import InputBase from '@mui/material/InputBase';
import Paper from '@mui/material/Paper';
import Tooltip from '@mui/material/Tooltip';
import Typography from '@mui/material/Typography';
import { useEffect, useRef, useState, type FocusEvent, type MouseEvent } from 'react';
import { useTranslation } from 'react-i18next';
import type { SearchHistory } from '../../hooks/useSearchHistory';
import { historyChipLabel } from '../../utils/searchHistory';

/** The history box closes this long after the search box loses the focus. */
export const HISTORY_CLOSE_DELAY_MS = 100;

export interface SearchBoxProps {
  value: string;
  onChange: (text: string) => void;
  /** Enter or the magnifier. */
  onSearch: () => void;
  history: SearchHistory;
}

/**
 * The search box of the material pages with its history box, which opens
 * under it while it has the focus.
 */
export function SearchBox({ value, onChange, onSearch, history }: SearchBoxProps) {
  const { t } = useTranslation();
  const [historyOpen, setHistoryOpen] = useState(false);
  const closeTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const input = useRef<HTMLInputElement>(null);

  useEffect(() => () => clearTimeout(closeTimer.current), []);

  // The box stays open while the focus is anywhere inside it (the chips too).
  const onFocus = (): void => {
    clearTimeout(closeTimer.current);
    setHistoryOpen(true);
  };
  const onBlur = (event: FocusEvent<HTMLElement>): void => {
    const next = event.relatedTarget;
    if (next instanceof Node && event.currentTarget.contains(next)) return;
    clearTimeout(closeTimer.current);
    closeTimer.current = setTimeout(() => setHistoryOpen(false), HISTORY_CLOSE_DELAY_MS);
  };
  // Clicks inside the history box must not take the focus from the input.
  const keepFocus = (event: MouseEvent): void => event.preventDefault();

  return (
    <Box sx={{ position: 'relative' }} onMouseDown={(e) => e.stopPropagation()} onFocus={onFocus} onBlur={onBlur}>
      <Paper
        variant="outlined"
        sx={{ display: 'flex', alignItems: 'center', width: 220, height: 28, pl: 1, borderRadius: '14px' }}
      >
        <InputBase
          inputRef={input}
          value={value}
          placeholder={t('search...')}
          onChange={(e) => onChange(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === 'Enter') onSearch();
          }}
          inputProps={{ 'aria-label': t('search'), 'data-testid': 'search-input' }}
          sx={{ flex: 1, fontSize: 13, '& input': { userSelect: 'text' } }}
        />
        <IconButton size="small" aria-label={t('search')} onClick={onSearch} data-testid="search-button">
          <SearchIcon fontSize="small" />
        </IconButton>
      </Paper>
      {historyOpen && (
        <Paper
          elevation={4}
          data-testid="search-history"
          onMouseDown={keepFocus}
          sx={{ position: 'absolute', top: 32, left: 0, width: 260, p: 1, zIndex: 1300 }}
        >
          <Box sx={{ display: 'flex', alignItems: 'center', justifyContent: 'space-between' }}>
            <Typography sx={{ fontSize: 13, color: 'text.secondary' }}>{t('历史记录')}</Typography>
            <IconButton size="small" aria-label={t('clear search history')} onClick={history.clear}>
              <DeleteOutlineIcon fontSize="small" />
            </IconButton>
          </Box>
          <Box sx={{ display: 'flex', flexWrap: 'wrap', gap: 0.5 }}>
            {history.entries.map((entry) => (
              <Tooltip key={entry} title={entry}>
                <Chip
                  size="small"
                  label={historyChipLabel(entry)}
                  onClick={() => onChange(entry)}
                  onDelete={() => history.remove(entry)}
                  deleteIcon={<CloseIcon aria-label={t('remove')} />}
                  data-testid="history-chip"
                />
              </Tooltip>
            ))}
          </Box>
        </Paper>
      )}
    </Box>
  );
}
