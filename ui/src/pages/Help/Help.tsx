import Autocomplete from '@mui/material/Autocomplete';
import Box from '@mui/material/Box';
import Button from '@mui/material/Button';
import TextField from '@mui/material/TextField';
import Typography from '@mui/material/Typography';
import { startTransition, useEffect, useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { PageLoading } from '../../components/page';
import { useServiceQuery } from '../../services';
import { FIELD, rankEntries, type FunctionEntry } from './catalogue';
import { EntryBlock } from './EntryBlock';
import { FUNCTION_DOC_CACHE_MS, FUNCTION_DOC_KEY, fetchFunctionDoc } from './helpApi';

/** Label of the search box (fixed text). */
export const SEARCH_LABEL = '搜索功能';

/**
 * Blocks drawn with the page itself; the window shows about this many. The
 * rest follow right after, so that a return to the page with the catalogue
 * cached is usable at once rather than after drawing every block.
 */
export const FIRST_BLOCKS = 4;

function Catalogue({ entries }: { entries: FunctionEntry[] }) {
  const { t } = useTranslation();
  const [search, setSearch] = useState('');
  const ranked = useMemo(() => rankEntries(entries, search), [entries, search]);
  const [drawAll, setDrawAll] = useState(false);
  useEffect(() => startTransition(() => setDrawAll(true)), []);
  const blocks = drawAll ? ranked : ranked.slice(0, FIRST_BLOCKS);
  const names = useMemo(() => ranked.map((e) => e[FIELD.NAME]), [ranked]);
  return (
    <Box sx={{ height: '100%', display: 'flex', flexDirection: 'column', px: 3, pt: 1.5 }}>
      <Autocomplete
        id="help-search"
        freeSolo
        options={names}
        // The options are ranked already, with the same matching as the list.
        filterOptions={(options) => options}
        inputValue={search}
        onInputChange={(_event, value, reason) => {
          // The suggestion list empties the box on its own (e.g. on blur): not the user's text.
          if (reason === 'reset' && value === '') return;
          setSearch(value);
        }}
        renderInput={(params) => <TextField {...params} label={t(SEARCH_LABEL)} size="small" />}
      />
      <Box
        id="help-entries"
        tabIndex={0}
        role="region"
        aria-label={t('Help')}
        sx={{ flex: 1, minHeight: 0, overflowY: 'auto', mt: 1, pb: 2 }}
      >
        {ranked.length === 0 ? (
          <Typography sx={{ color: 'text.secondary', fontSize: 13, textAlign: 'center', pt: 4 }}>
            {t('Nothing here yet')}
          </Typography>
        ) : (
          blocks.map((entry) => <EntryBlock key={entry[FIELD.NAME]} entry={entry} />)
        )}
      </Box>
    </Box>
  );
}

/**
 * The help page: the support service's catalogue of functions, searchable.
 * The catalogue comes through the window's request cache, so a return within
 * five minutes shows the last one at once while a fresh one is fetched.
 */
export function Help() {
  const { t } = useTranslation();
  const query = useServiceQuery({
    queryKey: FUNCTION_DOC_KEY,
    queryFn: fetchFunctionDoc,
    gcTime: FUNCTION_DOC_CACHE_MS,
  });
  // The request cache refetches when the window becomes visible; a window
  // that was only behind another one and is activated again fetches too.
  const { refetch } = query;
  useEffect(() => {
    const onFocus = (): void => {
      // Joins a fetch already running (the same activation may also have made the window visible).
      refetch({ cancelRefetch: false }).catch(() => undefined);
    };
    window.addEventListener('focus', onFocus);
    return () => window.removeEventListener('focus', onFocus);
  }, [refetch]);
  let body;
  if (query.data) {
    body = <Catalogue entries={query.data} />;
  } else if (query.isError) {
    body = (
      <Box sx={{ textAlign: 'center', pt: 6, px: 3 }}>
        <Typography sx={{ fontSize: 13, color: 'text.secondary', mb: 1.5 }}>
          {t('Could not load. Check your network and try again.')}
        </Typography>
        <Button id="help-retry" variant="outlined" size="small" onClick={() => void query.refetch()}>
          {t('Retry')}
        </Button>
      </Box>
    );
  } else {
    body = <PageLoading />;
  }
  return (
    <Box data-page="Help" sx={{ height: '100%' }}>
      {body}
    </Box>
  );
}
