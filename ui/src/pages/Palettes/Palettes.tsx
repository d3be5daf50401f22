import Autocomplete from '@mui/material/Autocomplete';
import Box from '@mui/material/Box';
import Button from '@mui/material/Button';
import CircularProgress from '@mui/material/CircularProgress';
import Divider from '@mui/material/Divider';
import Pagination from '@mui/material/Pagination';
import Tab from '@mui/material/Tab';
import Tabs from '@mui/material/Tabs';
import TextField from '@mui/material/TextField';
import Tooltip from '@mui/material/Tooltip';
import { styled } from '@mui/material/styles';
import Typography from '@mui/material/Typography';
import { useQueryClient } from '@tanstack/react-query';
import { startTransition, useEffect, useMemo, useReducer, useState } from 'react';
import type { TFunction } from 'i18next';
import { useTranslation } from 'react-i18next';
import { useAddinLink } from '../../addin/useAddinLink';
import { PAGE_GREETING, toAddinMessage } from '../../addin/wire';
import { ColourVisionBadge } from '../../components/ColourVisionBadge';
import { Palette } from '../../components/Palette';
import { useServiceQuery } from '../../services';
import { checkPalette, type PaletteVision } from '../../utils/colourVision';
import { START_STEPS } from './dataScales';
import { DataScales } from './DataScales';
import { PaletteActions } from './PaletteActions';
import { dropAhead, fetchPalettes, takeAhead, type PaletteFilter } from './paletteApi';
import {
  Colors,
  initialList,
  listReducer,
  pageOf,
  searchPalettes,
  shownList,
  themeColors,
  type PaletteElement,
} from './paletteList';

const QUERY_KEY = 'palettes';

/** What the pager's buttons are called, in the page's language. */
function pagerLabel(t: TFunction, type: string, page: number | null, selected: boolean): string {
  if (type === 'page') return selected ? t('Page {{page}}', { page }) : t('Go to page {{page}}', { page });
  if (type === 'previous') return t('Go to the previous page');
  if (type === 'next') return t('Go to the next page');
  if (type === 'first') return t('Go to the first page');
  return t('Go to the last page');
}

/** What the filter buttons are called, in the order of `Colors`: a hex code says nothing to a listener. */
const FILTER_NAMES = ['Light blue', 'Blue', 'Red', 'Orange', 'Green'] as const;

interface FilterRowProps {
  filter: PaletteFilter;
  onChange: (next: PaletteFilter) => void;
  safeOnly: boolean;
  onSafeOnly: (on: boolean) => void;
}

function FilterRow({ filter, onChange, safeOnly, onSafeOnly }: FilterRowProps) {
  const { t } = useTranslation();
  return (
    <Box sx={{ display: 'flex', alignItems: 'center', justifyContent: 'center', gap: 2, py: 1.5 }}>
      <ColourFilters filter={filter} onChange={onChange} />
      <Box
        component="button"
        type="button"
        aria-pressed={safeOnly}
        data-filter-vision
        onClick={() => onSafeOnly(!safeOnly)}
        sx={{
          flex: 'none',
          px: 1,
          height: 26,
          borderRadius: 13,
          fontSize: 12,
          cursor: 'pointer',
          border: '1px solid',
          borderColor: safeOnly ? 'primary.main' : 'divider',
          color: safeOnly ? '#fff' : 'text.primary',
          bgcolor: safeOnly ? 'primary.main' : 'transparent',
          '&:focus-visible': { outline: '2px solid', outlineColor: 'primary.main', outlineOffset: 2 },
        }}
      >
        {t('colour-vision safe')}
      </Box>
    </Box>
  );
}

function ColourFilters({ filter, onChange }: { filter: PaletteFilter; onChange: (next: PaletteFilter) => void }) {
  const { t } = useTranslation();
  return (
    <Box role="group" sx={{ display: 'flex', justifyContent: 'center', gap: '6.97vw' }}>
      {Colors.map((color, i) => {
        const chosen = filter === i;
        return (
          <Box
            key={color}
            component="button"
            type="button"
            aria-label={t(FILTER_NAMES[i] ?? color)}
            aria-pressed={chosen}
            data-filter-index={i}
            onClick={() => onChange(chosen ? null : i)}
            sx={{
              width: '7.25vw',
              height: '7.25vw',
              p: 0,
              borderRadius: '50%',
              background: color,
              cursor: 'pointer',
              border: chosen ? '3px solid #fff' : '3px solid transparent',
              boxShadow: chosen ? '0 3px 8px rgba(0, 0, 0, 0.35)' : 'none',
              transition: 'box-shadow 0.15s',
              '&:focus-visible': { outline: '2px solid', outlineColor: 'primary.main', outlineOffset: 2 },
            }}
          />
        );
      })}
    </Box>
  );
}

interface PaletteCellProps {
  record: PaletteElement;
  vision: PaletteVision;
  onApply: () => void;
  /** Draws the cell's tooltips (name, drops, colour-vision details). */
  tips: boolean;
  /** The page is in English. */
  english: boolean;
  applyLabel: string;
}

// A cell's rules are made once: the grid draws nine cells at a time, and
// style props would be worked out again for each on every draw.
const Cell = styled('div')(({ theme }) => ({
  display: 'flex',
  flexDirection: 'column',
  alignItems: 'center',
  gap: theme.spacing(0.5),
  minWidth: 0,
}));
const CellName = styled('p')(({ theme }) => ({
  ...theme.typography.body1,
  margin: 0,
  fontSize: 14,
  maxWidth: '100%',
  overflow: 'hidden',
  textOverflow: 'ellipsis',
  whiteSpace: 'nowrap',
}));
const CellActions = styled('div')({ display: 'flex', alignItems: 'center', gap: 2 });
const APPLY_SX = { minWidth: 64, py: 0 } as const;

function PaletteCell({ record, vision, onApply, tips, english, applyLabel }: PaletteCellProps) {
  // The English name where the service has one, when the page is in English.
  const name = english && record.name_en !== '' ? record.name_en : record.name;
  const colours = useMemo(() => themeColors(record.palette), [record.palette]);
  // The whole name: the cell's width cuts it, with an ellipsis, where it runs out.
  const cellName = <CellName data-cell-name>{name}</CellName>;
  return (
    <Cell role="listitem" data-name={record.name}>
      {tips ? (
        <Tooltip title={name} placement="top">
          {cellName}
        </Tooltip>
      ) : (
        cellName
      )}
      <Palette colors={colours} tips={tips} />
      <ColourVisionBadge colours={colours} vision={vision} tip={tips} />
      <CellActions>
        <Button size="small" variant="outlined" onClick={onApply} sx={APPLY_SX}>
          {applyLabel}
        </Button>
        <PaletteActions name={name} colours={record.palette} />
      </CellActions>
    </Cell>
  );
}

// One colour-vision check per set of colours (those "Apply" sends), made when
// a record is first shown or filtered and kept while the window lives: every
// visit gets a fresh reply with the same palettes. Bounded, in case a service
// sends far more palettes than it does today.
const VISIONS = new Map<string, PaletteVision>();
const MAX_VISIONS = 5000;

function visionOf(record: PaletteElement): PaletteVision {
  const colours = themeColors(record.palette);
  const key = colours.join(' ');
  let vision = VISIONS.get(key);
  if (!vision) {
    if (VISIONS.size >= MAX_VISIONS) VISIONS.clear();
    vision = checkPalette(colours);
    VISIONS.set(key, vision);
  }
  return vision;
}

const keepSafe = (record: PaletteElement): boolean => visionOf(record).safe;

/**
 * The palette browser: the service's palettes, narrowed by a base colour and
 * a name search, nine to a page; "Apply" sends a palette's first six colours
 * to the add-in as the presentation's theme.
 */
export function Palettes() {
  const { t, i18n } = useTranslation();
  const link = useAddinLink();
  const send = link.send;
  const [filter, setFilter] = useState<PaletteFilter>(null);
  const [searchText, setSearchText] = useState('');
  const [list, dispatch] = useReducer(listReducer, initialList);
  const [safeOnly, setSafeOnly] = useState(false);
  const [view, setView] = useState<'collection' | 'scales'>('collection');
  const [steps, setSteps] = useState(START_STEPS);

  // The greeting goes out again with every redraw (queued while the link is down).
  useEffect(() => {
    send(PAGE_GREETING);
  });

  // One cached reply per filter value while the page lives: a held reply
  // shows at once and is asked for again in the background.
  const query = useServiceQuery<PaletteElement[]>({
    queryKey: [QUERY_KEY, filter],
    // The first request of a visit may have gone out with the route switch.
    queryFn: () => takeAhead(filter) ?? fetchPalettes(filter),
    staleTime: 0,
    gcTime: Infinity,
  });
  const queryClient = useQueryClient();
  useEffect(
    () => () => {
      queryClient.removeQueries({ queryKey: [QUERY_KEY] });
      dropAhead();
    },
    [queryClient],
  );

  useEffect(() => {
    if (query.data) dispatch({ type: 'reply', records: query.data });
  }, [query.data]);

  // Focus comes back to the window without its page becoming visible again
  // (another program was in front): ask again then too.
  const { refetch } = query;
  useEffect(() => {
    const onFocus = () => void refetch({ cancelRefetch: false });
    window.addEventListener('focus', onFocus);
    return () => window.removeEventListener('focus', onFocus);
  }, [refetch]);

  const suggestions = useMemo(
    () => [...new Set(searchPalettes(list.full, searchText).map((p) => p.name))],
    [list.full, searchText],
  );

  const changeFilter = (next: PaletteFilter) => {
    setFilter(next);
    dispatch({ type: 'filter' });
  };
  const changeSafeOnly = (on: boolean) => {
    setSafeOnly(on);
    dispatch({ type: 'keep', keep: on ? keepSafe : null });
  };
  const apply = (record: PaletteElement) => send(toAddinMessage.insertTheme(themeColors(record.palette)));
  const applyColours = (colours: string[]) => send(toAddinMessage.insertTheme(themeColors(colours)));

  const firstLoad = query.isPending && query.fetchStatus !== 'idle';
  const shown = pageOf(shownList(list), list.page);

  // The grid's first draw leaves out some sixty tooltips of its cells
  // (most of the time it takes): they follow right after, in the background.
  const hasCells = shown.length > 0;
  const [tips, setTips] = useState(false);
  useEffect(() => {
    if (hasCells && !tips) startTransition(() => setTips(true));
  }, [hasCells, tips]);
  const failed = query.isError && list.displayed.length === 0;
  const empty = !firstLoad && !failed && query.data !== undefined && shown.length === 0;

  return (
    <Box
      data-page="Palettes"
      data-filter={filter ?? ''}
      data-view={view}
      sx={{ position: 'relative', height: '100%', display: 'flex', flexDirection: 'column', px: 2, pt: 1.5 }}
    >
      <Tabs
        value={view}
        onChange={(_e, next: 'collection' | 'scales') => setView(next)}
        variant="fullWidth"
        sx={{ minHeight: 36, mb: 1, '& .MuiTab-root': { minHeight: 36, py: 0.5 } }}
      >
        <Tab id="palettes-tab-collection" value="collection" label={t('Collection')} />
        <Tab id="palettes-tab-scales" value="scales" label={t('Data scales')} />
      </Tabs>
      {view === 'scales' ? (
        <DataScales steps={steps} onSteps={setSteps} onApply={applyColours} />
      ) : (
        <>
          <Autocomplete
            freeSolo
            clearText={t('Clear')}
            options={suggestions}
            filterOptions={(options) => options}
            inputValue={searchText}
            onInputChange={(_event, value, reason) => {
              // The box empties itself when a suggestion is picked or it loses
              // focus; only the user's own clearing empties the search.
              if (value === '' && reason !== 'input' && reason !== 'clear') return;
              setSearchText(value);
              dispatch({ type: 'search', text: value });
            }}
            renderInput={(params) => <TextField {...params} size="small" label={t('search colors')} />}
          />
          <FilterRow filter={filter} onChange={changeFilter} safeOnly={safeOnly} onSafeOnly={changeSafeOnly} />
          <Divider />
          <Box sx={{ flex: 1, minHeight: 0, overflowY: 'auto', pt: 1.5 }}>
            {shown.length > 0 && (
              <Box
                role="list"
                aria-label={t('Palettes')}
                sx={{ display: 'grid', gridTemplateColumns: 'repeat(3, 1fr)', rowGap: 2.5, columnGap: 1 }}
              >
                {shown.map((record, i) => (
                  <PaletteCell
                    key={`${list.page}-${i}`}
                    record={record}
                    vision={visionOf(record)}
                    onApply={() => apply(record)}
                    tips={tips}
                    english={i18n.language === 'en'}
                    applyLabel={t('Apply')}
                  />
                ))}
              </Box>
            )}
            {empty && (
              <Typography data-state="empty" color="text.secondary" sx={{ textAlign: 'center', pt: 6 }}>
                {t('Nothing here yet')}
              </Typography>
            )}
            {failed && (
              <Box data-state="error" sx={{ textAlign: 'center', pt: 6 }}>
                <Typography color="error" sx={{ mb: 1 }}>
                  {t('Could not load. Check your network and try again.')}
                </Typography>
                <Button variant="outlined" size="small" onClick={() => void refetch()}>
                  {t('Retry')}
                </Button>
              </Box>
            )}
          </Box>
          <Box sx={{ display: 'flex', justifyContent: 'center', py: 1.5 }}>
            <Pagination
              aria-label={t('Pages')}
              getItemAriaLabel={(type, page, selected) => pagerLabel(t, type, page, selected)}
              count={list.pages}
              page={list.page}
              siblingCount={3}
              boundaryCount={0}
              color="primary"
              size="small"
              onChange={(_event, page) => dispatch({ type: 'page', page })}
            />
          </Box>
        </>
      )}
      {firstLoad && view === 'collection' && (
        <Box
          data-state="loading"
          sx={{
            position: 'absolute',
            inset: 0,
            zIndex: 2,
            display: 'flex',
            alignItems: 'center',
            justifyContent: 'center',
            bgcolor: 'rgba(255, 255, 255, 0.7)',
          }}
        >
          <CircularProgress aria-label={t('Loading...')} />
        </Box>
      )}
    </Box>
  );
}
