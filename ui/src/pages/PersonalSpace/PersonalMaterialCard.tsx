import DeleteIcon from '@mui/icons-material/Delete';
import Button from '@mui/material/Button';
import Dialog from '@mui/material/Dialog';
import DialogActions from '@mui/material/DialogActions';
import DialogTitle from '@mui/material/DialogTitle';
import IconButton from '@mui/material/IconButton';
import Tooltip from '@mui/material/Tooltip';
import { memo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useAddinLink } from '../../addin/useAddinLink';
import { sendInsertion } from '../../components/material/actions';
import { CardFrame, type CardLook } from '../../components/material/CardFrame';
import { logError } from '../../host';
import { useSingleFlight } from '../../hooks/useSingleFlight';
import { personalSpace, type PersonalItem } from '../../services/personalSpace';
import { SCOPE } from './scope';

export const PERSONAL_CARD = { width: 213, height: 120, margin: 10 } as const;

const LOOK: CardLook = {
  width: PERSONAL_CARD.width,
  height: PERSONAL_CARD.height,
  margin: `${PERSONAL_CARD.margin}px`,
  background: '#fff',
  shadow: '0 1px 4px rgba(0, 0, 0, 0.12)',
  previewStyle: { inset: 0, width: '100%', height: '100%' },
};

export interface PersonalMaterialCardProps {
  item: PersonalItem;
  onOpen: (box: HTMLElement, item: PersonalItem) => void;
  onLeave: () => void;
  /** The service has deleted the item. */
  onDeleted: (item: PersonalItem) => void;
  /**
   * The page's insertion guard: `true` answers false while an insertion waits
   * for the add-in's answer (the second press of a double click), `false`
   * releases it when nothing was sent.
   */
  setInserting: (inserting: boolean) => boolean;
}

/**
 * One uploaded slide or picture: the shared card in a 16:9 box with a delete
 * icon in its bar. Each card talks to the add-in over its own connection.
 */
export const PersonalMaterialCard = memo(function PersonalMaterialCard({
  item,
  onOpen,
  onLeave,
  onDeleted,
  setInserting,
}: PersonalMaterialCardProps) {
  const { t } = useTranslation();
  const link = useAddinLink();
  const [confirming, setConfirming] = useState(false);
  // One delete request at a time, from the first press until it settles.
  const deleting = useSingleFlight();
  const preview = item.actual_paths[0] ?? '';

  // The guard is up from the press until the add-in answers (the page releases it).
  const insert = async (size: Parameters<typeof sendInsertion>[2]): Promise<void> => {
    if (!setInserting(true)) return;
    const file = item.actual_paths[1];
    if (!file) {
      logError(SCOPE, `item ${item.id} has no file to insert`, new Error('no actual_paths[1]'));
      setInserting(false);
      return;
    }
    if (!(await sendInsertion((m) => void link.send(m), file, size, preview))) setInserting(false);
  };

  const confirmDelete = async (): Promise<void> => {
    try {
      await personalSpace.deleteItem(item.id);
    } catch (err) {
      // The dialog stays open; the user may try again or cancel.
      logError(SCOPE, `deleting item ${item.id} failed`, err);
      return;
    }
    setConfirming(false);
    onDeleted(item);
  };

  return (
    <CardFrame
      look={LOOK}
      preview={preview}
      name={item.name}
      dataAttrs={{ 'data-item-id': item.id }}
      nameTestId="item-name"
      insertTestId="item-insert"
      onInsert={(size) => void insert(size)}
      onOpen={(box) => onOpen(box, item)}
      onLeave={onLeave}
      actions={
        <Tooltip title={t('click to delete')}>
          <IconButton
            size="small"
            aria-label={t('click to delete')}
            data-testid="item-delete"
            onClick={(e) => {
              e.stopPropagation();
              setConfirming(true);
            }}
            sx={{ p: 0.25, color: '#fff' }}
          >
            <DeleteIcon sx={{ width: 13, height: 13 }} />
          </IconButton>
        </Tooltip>
      }
    >
      <Dialog open={confirming} onClose={() => setConfirming(false)} data-testid="item-delete-dialog">
        <DialogTitle>{t('确认删除该文件？')}</DialogTitle>
        <DialogActions>
          <Button onClick={() => setConfirming(false)}>{t('取消')}</Button>
          <Button
            variant="contained"
            disabled={deleting.busy}
            onClick={() => void deleting.run(confirmDelete)}
            data-testid="item-delete-confirm"
          >
            {t('确认')}
          </Button>
        </DialogActions>
      </Dialog>
    </CardFrame>
  );
});
