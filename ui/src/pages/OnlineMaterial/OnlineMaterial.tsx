import Box from '@mui/material/Box';
import Typography from '@mui/material/Typography';
import { observer } from 'mobx-react-lite';
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useAddinLink } from '../../addin/useAddinLink';
import { parseAddinMessage } from '../../addin/wire';
import { DownloadNotice, MATERIAL_DOWNLOAD_TEXTS } from '../../components/material/DownloadNotice';
import { EmptyIllustration } from '../../components/material/EmptyIllustration';
import { cardCell, MaterialCard } from '../../components/material/MaterialCard';
import { MaterialPopover } from '../../components/material/MaterialPopover';
import { StyledBackdrop } from '../../components/material/StyledBackdrop';
import { titleBarHeight } from '../../components/LUMORABar';
import { TitleStrip } from '../../components/material/TitleStrip';
import { PagedGrid } from '../../components/PagedGrid';
import { Redirection } from '../../components/Redirection';
import { hostLog, logError } from '../../host';
import { useBusyFlag } from '../../hooks/useBusyFlag';
import { useDownloadOutcome } from '../../hooks/useDownloadOutcome';
import { useSearchHistory } from '../../hooks/useSearchHistory';
import { useServiceQuery } from '../../services';
import { useProfileStore } from '../../stores';
import type { Favourite, Material } from '../../utils/material';
import {
  chooseFromAddin,
  FAVOURITES_TREE,
  INITIAL_TREE,
  NO_DIGIT,
  selectLeaf,
  selectTop,
  toggleNode,
  type Choice,
  type TreeState,
} from './categoryChoice';
import { fetchFavourites, SCOPE, takeCategories } from './materialApi';
import { SideBar4OnlineMaterial } from './SideBar4OnlineMaterial';
import { useMaterialListing } from './useMaterialListing';

const SIDEBAR_SCOPE = 'sidebar-online_material';
const NOTICE_MS = 2000;

/** Favourite ids by material id; the first favourite of a material wins. */
function favouriteIds(favourites: readonly Favourite[]): Map<number, string> {
  const ids = new Map<number, string>();
  for (const f of favourites) if (!ids.has(f.fav_mtl.id)) ids.set(f.fav_mtl.id, String(f.id));
  return ids;
}

/** The records in order, each id once (a key of the grid). */
function uniqueById(materials: readonly Material[]): Material[] {
  const seen = new Set<number>();
  return materials.filter((m) => !seen.has(m.id) && (seen.add(m.id), true));
}

/**
 * The online material library: categories in the side bar, a listing that
 * pages on as the user scrolls, search with a history, favourites, and the
 * details popover; a material goes into the slide through the add-in.
 */
export const OnlineMaterial = observer(function OnlineMaterial() {
  const { t } = useTranslation();
  const store = useProfileStore();
  const token = store.token;
  const history = useSearchHistory();
  const { list, filter, search: searchListing } = useMaterialListing();

  const [search, setSearch] = useState('');
  const [collapsed, setCollapsed] = useState(false);
  const [tree, setTree] = useState<TreeState>(INITIAL_TREE);
  const [favouritesView, setFavouritesView] = useState(false);
  const [favourites, setFavourites] = useState<Favourite[]>([]);
  // A search within the favourites view: what the view shows, apart from the
  // favourites themselves, which keep every heart right.
  const [favouriteMatches, setFavouriteMatches] = useState<Favourite[] | null>(null);
  const [anchor, setAnchor] = useState<HTMLElement | null>(null);
  const [shown, setShown] = useState<Material | null>(null);
  const lastDigit = useRef(NO_DIGIT);

  const busy = useBusyFlag(SCOPE);
  const notice = useDownloadOutcome(busy.clear);

  // Kept for the window's life; the first ask may have gone out while the window was idle.
  const categories = useServiceQuery({ queryKey: ['categories'], queryFn: takeCategories });

  // The favourites belong to the token they were asked with: a sign-out or
  // another sign-in starts a new round, and replies of an older round are dropped.
  const favouritesRound = useRef(0);
  const refreshFavourites = useCallback(() => {
    const round = favouritesRound.current;
    fetchFavourites()
      .then((f) => {
        if (f && round === favouritesRound.current) setFavourites(f);
      })
      .catch((err: unknown) => logError(SCOPE, 'favourites request failed', err));
  }, []);

  useEffect(() => {
    favouritesRound.current += 1;
    setFavourites([]);
    setFavouriteMatches(null);
    if (token) refreshFavourites();
  }, [token, refreshFavourites]);

  const choose = useCallback(
    (choice: Choice, what: string, leaveFavourites = false) => {
      hostLog(SIDEBAR_SCOPE, `${what}: categories=${choice.category || '(none)'}`);
      setTree(choice.tree);
      if (!leaveFavourites) setFavouritesView(false);
      filter(choice.category);
    },
    [filter],
  );

  const { send: linkSend } = useAddinLink({
    onMessage: (raw) => {
      const message = parseAddinMessage(raw);
      if (message.kind !== 'category') return;
      const digit = message.category;
      if (digit === lastDigit.current) return;
      lastDigit.current = digit;
      hostLog(SIDEBAR_SCOPE, `category: ${digit}`);
      const choice = chooseFromAddin(digit);
      if (choice) choose(choice, 'category from the add-in', true);
    },
  });
  const send = useCallback((message: string) => void linkSend(message), [linkSend]);

  const runSearch = (text: string): void => {
    if (favouritesView) {
      const round = favouritesRound.current;
      fetchFavourites(text)
        .then((f) => {
          if (round === favouritesRound.current) setFavouriteMatches(f ?? []);
        })
        .catch((err: unknown) => logError(SCOPE, 'favourites search failed', err));
    } else {
      searchListing(text);
    }
  };

  const showFavourites = (): void => {
    hostLog(SIDEBAR_SCOPE, 'my favourites');
    setFavouritesView(true);
    setFavouriteMatches(null);
    setTree(FAVOURITES_TREE);
  };

  const onOpen = useCallback((box: HTMLElement, material: Material) => {
    setAnchor(box);
    setShown(material);
  }, []);
  const onLeave = useCallback(() => setAnchor(null), []);

  const ids = useMemo(() => favouriteIds(favourites), [favourites]);
  const items = useMemo(() => {
    if (!favouritesView) return uniqueById(list.items);
    // A match that has since been unmarked leaves the view.
    const shownFavourites = favouriteMatches ? favouriteMatches.filter((f) => ids.has(f.fav_mtl.id)) : favourites;
    return uniqueById(shownFavourites.map((f) => f.fav_mtl));
  }, [favouritesView, favouriteMatches, favourites, ids, list.items]);
  const cell = cardCell(collapsed);

  const renderCard = (m: Material, place: { firstScreen: boolean }) => (
    <MaterialCard
      material={m}
      priority={place.firstScreen}
      favouriteId={ids.get(m.id) ?? ''}
      collapsed={collapsed}
      send={send}
      setBusy={busy.set}
      refreshProfile={store.FetchUserProfile}
      refreshFavourites={refreshFavourites}
      onOpen={onOpen}
      onLeave={onLeave}
    />
  );

  const emptyNotice = (text: string) => (
    <Box data-state="empty" sx={{ textAlign: 'center', pt: 4 }}>
      <Typography color="text.secondary" sx={{ mb: 1 }}>
        {t(text)}
      </Typography>
      <EmptyIllustration />
    </Box>
  );
  const gridState = favouritesView ? {} : { loading: list.loading, error: list.error, onRetry: list.retry };
  let empty = null;
  if (favouritesView) empty = emptyNotice("You don't have any favorite items");
  else if (list.pages > 0) empty = emptyNotice('No materials found');

  return (
    <Box
      data-page="OnlineMaterial"
      data-view={favouritesView ? 'favourites' : 'listing'}
      sx={{ height: '100%', display: 'flex', position: 'relative', overflow: 'hidden' }}
    >
      <Redirection />
      <SideBar4OnlineMaterial
        collapsed={collapsed}
        onToggleCollapsed={() => setCollapsed((c) => !c)}
        categories={categories.data ?? []}
        categoriesLoading={categories.isLoading}
        categoriesFailed={categories.isError}
        onRetryCategories={() => void categories.refetch()}
        tree={tree}
        favouritesView={favouritesView}
        onFavourites={showFavourites}
        onToggleNode={(code) => choose(toggleNode(tree, code), `toggle ${code}`)}
        onSelectLeaf={(code) => choose(selectLeaf(tree, code), `leaf ${code}`)}
        onSelectTop={(code) => choose(selectTop(code), `icon ${code}`)}
      />
      <Box sx={{ flex: 1, minWidth: 0, display: 'flex', flexDirection: 'column' }}>
        <TitleStrip
          scope={SCOPE}
          search={search}
          onSearchChange={setSearch}
          onSearch={runSearch}
          history={history}
          onClose={() => setFavouritesView(false)}
        />
        <Box sx={{ flex: 1, minHeight: 0, pl: 1 }}>
          <PagedGrid
            items={items}
            cell={cell}
            itemKey={(m) => m.id}
            renderItem={renderCard}
            onNearBottom={favouritesView ? undefined : list.loadMore}
            state={gridState}
            empty={empty}
            label={t('Material Library')}
            testId="material-grid"
          />
        </Box>
      </Box>
      <StyledBackdrop open={busy.on} top={titleBarHeight} />
      <MaterialPopover
        material={shown}
        anchor={anchor}
        onDismiss={onLeave}
        favouriteId={shown ? (ids.get(shown.id) ?? '') : ''}
        refreshFavourites={refreshFavourites}
        send={send}
        setBusy={busy.set}
        refreshProfile={store.FetchUserProfile}
      />
      <DownloadNotice state={notice} autoHideMs={NOTICE_MS} texts={MATERIAL_DOWNLOAD_TEXTS} />
    </Box>
  );
});
