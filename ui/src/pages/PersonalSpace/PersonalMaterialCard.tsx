import AddToPhotosIcon from '@mui/icons-material/AddToPhotos';
import DeleteIcon from '@mui/icons-material/Delete';
import Box from '@mui/material/Box';
import Button from '@mui/material/Button';
import Dialog from '@mui/material/Dialog';
import DialogActions from '@mui/material/DialogActions';
import DialogTitle from '@mui/material/DialogTitle';
import IconButton from '@mui/material/IconButton';
import Tooltip from '@mui/material/Tooltip';
import { memo, useState, type MouseEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { useAddinLink } from '../../addin/useAddinLink';
import { toAddinMessage } from '../../addin/wire';
import { probeImageSize } from '../../components/material/actions';
import { DetailsButton } from '../../components/material/DetailsButton';
import { Image } from '../../components/material/Image';
import { logError } from '../../host';
import { useSingleFlight } from '../../hooks/useSingleFlight';
import { personalSpace, type PersonalItem } from '../../services/personalSpace';
import { cardName, type PixelSize } from '../../utils/material';
import { SCOPE } from './scope';

export const PERSONAL_CARD = { width: 213, height: 120, margin: 10 } as const;
const BAR_COLOR = '#666666';

export interface PersonalMaterialCardProps {
  item: PersonalItem;
  onOpen: (box: HTMLElement, item: PersonalItem) => void;
  onLeave: () => void;
  /** The service has deleted the item. */
  onDeleted: (item: PersonalItem) => void;
}

const suppress = (event: { preventDefault: () => void }): void => event.preventDefault();

/**
 * One uploaded slide or picture: its preview in a 16:9 box; while the pointer
 * is over it a bar with the name, delete and insert. Each card talks to the
 * add-in over its own connection.
 */
export const PersonalMaterialCard = memo(function PersonalMaterialCard({
  item,
  onOpen,
  onLeave,
  onDeleted,
}: PersonalMaterialCardProps) {
  const { t } = useTranslation();
  const link = useAddinLink();
  const [size, setSize] = useState<PixelSize | null>(null);
  const [hover, setHover] = useState(false);
  const [confirming, setConfirming] = useState(false);
  // One delete request and one insertion at a time, from the first press until each settles.
  const deleting = useSingleFlight();
  const inserting = useSingleFlight();
  const preview = item.actual_paths[0] ?? '';

  const insert = async (): Promise<void> => {
    const file = item.actual_paths[1];
    if (!file) {
      logError(SCOPE, `item ${item.id} has no file to insert`, new Error('no actual_paths[1]'));
      return;
    }
    const known = size ?? (await probeImageSize(preview));
    const { width, height } = known ?? { width: 0, height: 0 };
    link.send(toAddinMessage.insertImage(file, Math.round(width), Math.round(height)));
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
    <>
      <Box
        data-item-id={item.id}
        onClick={(e: MouseEvent<HTMLElement>) => onOpen(e.currentTarget, item)}
        onMouseEnter={() => setHover(true)}
        onMouseLeave={() => {
          setHover(false);
          onLeave();
        }}
        onDragStart={suppress}
        onContextMenu={suppress}
        sx={{
          position: 'relative',
          width: PERSONAL_CARD.width,
          height: PERSONAL_CARD.height,
          m: `${PERSONAL_CARD.margin}px`,
          bgcolor: '#fff',
          boxShadow: '0 1px 4px rgba(0, 0, 0, 0.12)',
          borderRadius: '4px',
          overflow: 'hidden',
          cursor: 'pointer',
          '&:focus-within .item-bar': { display: 'flex' },
        }}
      >
        <Image
          src={preview}
          lazy
          color="transparent"
          animationDuration={1000}
          style={{ position: 'absolute', inset: 0, width: '100%', height: '100%', paddingTop: 0 }}
          imageStyle={{ objectFit: 'scale-down' }}
          getImgNaturalSize={(width, height) => setSize({ width, height })}
        />
        <DetailsButton label={item.name || t('unknown')} />
        <Box
          className="item-bar"
          sx={{
            display: hover ? 'flex' : 'none',
            position: 'absolute',
            left: 0,
            right: 0,
            bottom: 0,
            height: 17,
            bgcolor: BAR_COLOR,
            alignItems: 'center',
            pl: 0.5,
          }}
        >
          <Tooltip title={item.name}>
            <Box
              component="span"
              data-testid="item-name"
              sx={{ flex: 1, color: '#fff', fontSize: 11, whiteSpace: 'nowrap', overflow: 'hidden' }}
            >
              {item.name ? cardName(item.name, 15) : t('unknown')}
            </Box>
          </Tooltip>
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
          <Tooltip title={t('click here to insert material into powerpoint')}>
            <IconButton
              size="small"
              aria-label={t('click here to insert material into powerpoint')}
              data-testid="item-insert"
              onClick={(e) => {
                e.stopPropagation();
                void inserting.run(insert);
              }}
              sx={{ p: 0.25, color: '#fff' }}
            >
              <AddToPhotosIcon sx={{ width: 13, height: 13 }} />
            </IconButton>
          </Tooltip>
        </Box>
      </Box>
      <Dialog open={confirming} onClose={() => setConfirming(false)} data-testid="item-delete-dialog">
        <DialogTitle>确认删除该文件？</DialogTitle>
        <DialogActions>
          <Button onClick={() => setConfirming(false)}>取消</Button>
          <Button
            variant="contained"
            disabled={deleting.busy}
            onClick={() => void deleting.run(confirmDelete)}
            data-testid="item-delete-confirm"
          >
            确认
          </Button>
        </DialogActions>
      </Dialog>
    </>
  );
});
