import Box from '@mui/material/Box';
import Divider from '@mui/material/Divider';
import Typography from '@mui/material/Typography';
import { observer } from 'mobx-react-lite';
import { useCallback, useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { AnchoredPopover, POPOVER_SIZE } from '../../components/material/AnchoredPopover';
import { DownloadNotice } from '../../components/material/DownloadNotice';
import { EmptyIllustration } from '../../components/material/EmptyIllustration';
import { Image } from '../../components/material/Image';
import { TitleStrip } from '../../components/material/TitleStrip';
import { PagedGrid } from '../../components/PagedGrid';
import { Redirection } from '../../components/Redirection';
import { logError } from '../../host';
import type { DownloadOutcome } from '../../hooks/useDownloadOutcome';
import { useBusyFlag } from '../../hooks/useBusyFlag';
import { useDownloadOutcome } from '../../hooks/useDownloadOutcome';
import { useSearchHistory } from '../../hooks/useSearchHistory';
import { personalSpace, type Folder, type PersonalItem, type StorageUsage } from '../../services/personalSpace';
import { useProfileStore } from '../../stores';
import { PERSONAL_CARD, PersonalMaterialCard } from './PersonalMaterialCard';
import { SCOPE } from './scope';
import { SideBar4PersonalSpace } from './SideBar4PersonalSpace';

const NOTICE_MS = 4000;
const PERSONAL_CELL = {
  width: PERSONAL_CARD.width + 2 * PERSONAL_CARD.margin,
  height: PERSONAL_CARD.height + 2 * PERSONAL_CARD.margin,
};
const TEXTS: Record<DownloadOutcome, string> = {
  inserted: 'Material is now viewable in your slides.',
  select_slide: 'Please select a slide to continue download.',
  wait_previous: 'Previous download not finished yet, please wait a second.',
};

/** "空间用量：" current / max "MB", the numbers as the service sent them. */
export function UsageLine({ usage }: { usage: StorageUsage }) {
  const { t } = useTranslation();
  return (
    <Typography
      component="div"
      sx={{ fontSize: 13, whiteSpace: 'nowrap', color: 'text.secondary' }}
      data-testid="usage"
    >
      {t('空间用量：')}
      <b>{String(usage.current)}</b> / <b>{String(usage.max)}</b>MB
    </Typography>
  );
}

function PersonalPopover({
  item,
  anchor,
  onDismiss,
}: {
  item: PersonalItem | null;
  anchor: HTMLElement | null;
  onDismiss: () => void;
}) {
  const { t } = useTranslation();
  if (!item) return null;
  return (
    <AnchoredPopover anchor={anchor} onDismiss={onDismiss} testId="item-popover">
      <Box sx={{ display: 'flex', justifyContent: 'center', pt: 2 }}>
        <Image
          src={item.actual_paths[0] ?? ''}
          color="transparent"
          animationDuration={1000}
          style={{ width: POPOVER_SIZE * 0.95, height: POPOVER_SIZE * 0.65, paddingTop: 0 }}
          imageStyle={{ objectFit: 'scale-down' }}
        />
      </Box>
      <Typography sx={{ fontSize: 14, fontWeight: 'bold', px: 2, pt: 1, overflowWrap: 'anywhere' }}>
        {item.name || t('unknown')}
      </Typography>
      <Divider sx={{ mx: 2, my: 0.5 }} />
    </AnchoredPopover>
  );
}

/**
 * The user's own slides and pictures, in folders kept by the material
 * service; an item goes into the slide through the add-in.
 */
export const PersonalSpace = observer(function PersonalSpace() {
  const { t } = useTranslation();
  const token = useProfileStore().token;
  const history = useSearchHistory();
  // No overlay here; the flag only keeps a second insertion from going out before the add-in answers.
  const inserting = useBusyFlag(SCOPE);
  const notice = useDownloadOutcome(inserting.clear);
  const [search, setSearch] = useState('');
  const [folders, setFolders] = useState<Folder[]>([]);
  const [selected, setSelected] = useState<Folder | null>(null);
  const [items, setItems] = useState<PersonalItem[]>([]);
  const [usage, setUsage] = useState<StorageUsage>({ current: 0, max: 0 });
  const [anchor, setAnchor] = useState<HTMLElement | null>(null);
  const [shown, setShown] = useState<PersonalItem | null>(null);
  const selectedId = selected?.id ?? null;
  // The folder whose items were asked for last: an older reply is dropped.
  const itemsFor = useRef<number | null>(null);

  // Another account, or none: nothing of the previous one stays on screen.
  useEffect(() => {
    setFolders([]);
    setSelected(null);
    setUsage({ current: 0, max: 0 });
    setShown(null);
    setAnchor(null);
    if (!token) return;
    let live = true;
    personalSpace.createRoot().catch((err: unknown) => logError(SCOPE, 'create_root failed', err));
    personalSpace.usage().then(
      (u) => live && setUsage(u),
      (err: unknown) => logError(SCOPE, 'storage usage failed', err),
    );
    personalSpace.listFolders().then(
      (f) => live && setFolders(f),
      (err: unknown) => logError(SCOPE, 'listing folders failed', err),
    );
    return () => {
      live = false;
    };
  }, [token]);

  useEffect(() => {
    itemsFor.current = selectedId;
    setItems([]);
    if (selectedId === null) return;
    personalSpace.listItems(selectedId).then(
      (list) => {
        if (itemsFor.current === selectedId) setItems(list);
      },
      (err: unknown) => logError(SCOPE, `listing items of folder ${selectedId} failed`, err),
    );
  }, [selectedId]);

  const onOpen = useCallback((box: HTMLElement, item: PersonalItem) => {
    setAnchor(box);
    setShown(item);
  }, []);
  const onLeave = useCallback(() => setAnchor(null), []);
  const onDeleted = useCallback((item: PersonalItem) => {
    setItems((old) => old.filter((i) => i.id !== item.id));
    personalSpace.usage().then(
      (u) => setUsage((old) => ({ ...old, current: u.current })),
      (err: unknown) => logError(SCOPE, 'storage usage failed', err),
    );
  }, []);

  return (
    <Box data-page="PersonalSpace" sx={{ height: '100%', display: 'flex', overflow: 'hidden' }}>
      <Redirection />
      <SideBar4PersonalSpace folders={folders} setFolders={setFolders} selected={selected} onSelect={setSelected} />
      <Box sx={{ flex: 1, minWidth: 0, display: 'flex', flexDirection: 'column' }}>
        <TitleStrip
          scope={SCOPE}
          search={search}
          onSearchChange={setSearch}
          onSearch={() => undefined}
          history={history}
        >
          <UsageLine usage={usage} />
        </TitleStrip>
        <Box sx={{ flex: 1, minHeight: 0, p: 1 }} data-testid="item-area">
          <PagedGrid
            items={items}
            cell={PERSONAL_CELL}
            itemKey={(item) => item.id}
            renderItem={(item) => (
              <PersonalMaterialCard
                item={item}
                onOpen={onOpen}
                onLeave={onLeave}
                onDeleted={onDeleted}
                setInserting={inserting.set}
              />
            )}
            empty={
              <Box data-state="empty" sx={{ textAlign: 'center', pt: 5 }}>
                <Typography sx={{ fontSize: 15 }}>{t('请选中slides页面并上传')}</Typography>
                <Typography sx={{ fontSize: 13, color: 'text.secondary', mb: 2 }}>
                  {t('上传按钮在页面顶部或“个人空间”下拉菜单中哦！')}
                </Typography>
                <EmptyIllustration />
              </Box>
            }
            label={t('Personal Space')}
            testId="personal-grid"
          />
        </Box>
      </Box>
      <PersonalPopover item={shown} anchor={anchor} onDismiss={onLeave} />
      <DownloadNotice state={notice} autoHideMs={NOTICE_MS} closeButton texts={TEXTS} />
    </Box>
  );
});
