import AddToPhotosIcon from '@mui/icons-material/AddToPhotos';
import Box from '@mui/material/Box';
import IconButton from '@mui/material/IconButton';
import Tooltip from '@mui/material/Tooltip';
import { memo, useState, type MouseEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { cardName, previewUrl, recordSize, type Material, type PixelSize } from '../../utils/material';
import { FavouriteToggle } from './FavouriteToggle';
import { Image } from './Image';
import { DetailsButton } from './DetailsButton';
import type { InsertContext } from './actions';
import { insertMaterial } from './actions';

export const CARD_SIZE = 120;
/** Card margins (top, right, bottom, left) with the side bar expanded and collapsed. */
export const CARD_MARGIN = {
  expanded: [9.75, 18, 9.75, 1.5],
  collapsed: [5.5, 9.5, 5.5, 1.5],
} as const;

/** Outer width and height of a card, margins included. */
export function cardCell(collapsed: boolean): PixelSize {
  const [top, right, bottom, left] = collapsed ? CARD_MARGIN.collapsed : CARD_MARGIN.expanded;
  return { width: CARD_SIZE + left + right, height: CARD_SIZE + top + bottom };
}

const BAR_HEIGHT = 17;
const BAR_COLOR = '#666666';

export interface MaterialCardProps extends InsertContext {
  material: Material;
  favouriteId: string;
  collapsed: boolean;
  refreshFavourites: () => void;
  /** Opens the details popover over this card's box. */
  onOpen: (box: HTMLElement, material: Material) => void;
  /** The pointer left the card. */
  onLeave: () => void;
}

const suppress = (event: { preventDefault: () => void }): void => event.preventDefault();

/**
 * One material in the grid: its preview on a light-blue ground; while the
 * pointer is over it (or the keyboard focus is in it) a bar with the name,
 * the favourite heart and the insert icon. A click elsewhere on the card
 * opens the details popover; from the keyboard, the card's details button
 * does (the bar's buttons sit beside it, not inside it).
 */
export const MaterialCard = memo(function MaterialCard({
  material,
  favouriteId,
  collapsed,
  send,
  setBusy,
  refreshProfile,
  refreshFavourites,
  onOpen,
  onLeave,
}: MaterialCardProps) {
  const { t } = useTranslation();
  const [size, setSize] = useState<PixelSize | null>(() => recordSize(material));
  const [hover, setHover] = useState(false);
  const [m0, m1, m2, m3] = collapsed ? CARD_MARGIN.collapsed : CARD_MARGIN.expanded;
  const name = material.name ?? '';

  const open = (event: MouseEvent<HTMLElement>): void => onOpen(event.currentTarget, material);
  const insert = (event: MouseEvent): void => {
    event.stopPropagation();
    void insertMaterial(material, size, { send, setBusy, refreshProfile });
  };

  return (
    <Box
      data-material-id={material.id}
      onClick={open}
      onMouseEnter={() => setHover(true)}
      onMouseLeave={() => {
        setHover(false);
        onLeave();
      }}
      onDragStart={suppress}
      onContextMenu={suppress}
      sx={{
        position: 'relative',
        width: CARD_SIZE,
        height: CARD_SIZE,
        m: `${m0}px ${m1}px ${m2}px ${m3}px`,
        bgcolor: '#EAF2FF',
        boxShadow: '0 1px 4px rgba(0, 0, 0, 0.08)',
        borderRadius: '4px',
        overflow: 'hidden',
        cursor: 'pointer',
        userSelect: 'none',
        '&:focus-within .material-bar': { display: 'flex' },
      }}
    >
      <Image
        src={previewUrl(material)}
        lazy
        color="transparent"
        disableSpinner
        animationDuration={1000}
        style={{ position: 'absolute', top: 24, left: 24, width: 72, height: 72, paddingTop: 0 }}
        imageStyle={{ objectFit: 'scale-down' }}
        iconContainerStyle={{ transform: 'scale(0.6)' }}
        getImgNaturalSize={(width, height) => setSize({ width, height })}
      />
      <DetailsButton label={name || t('unknown')} />
      <Box
        className="material-bar"
        sx={{
          display: hover ? 'flex' : 'none',
          position: 'absolute',
          left: 0,
          right: 0,
          bottom: 0,
          height: BAR_HEIGHT,
          bgcolor: BAR_COLOR,
          alignItems: 'center',
          pl: 0.5,
        }}
      >
        <Tooltip title={name}>
          <Box
            component="span"
            data-testid="card-name"
            sx={{ flex: 1, color: '#fff', fontSize: 11, whiteSpace: 'nowrap', overflow: 'hidden' }}
          >
            {name ? cardName(name) : t('unknown')}
          </Box>
        </Tooltip>
        <FavouriteToggle
          material={material}
          favouriteId={favouriteId}
          refreshFavourites={refreshFavourites}
          idleColor="#fff"
          size={13}
        />
        <Tooltip title={t('click here to insert material into powerpoint')}>
          <IconButton
            size="small"
            aria-label={t('click here to insert material into powerpoint')}
            data-testid="insert-button"
            onClick={insert}
            sx={{ p: 0.25, color: '#fff' }}
          >
            <AddToPhotosIcon sx={{ width: 13, height: 13 }} />
          </IconButton>
        </Tooltip>
      </Box>
    </Box>
  );
});
