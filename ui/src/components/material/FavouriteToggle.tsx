import FavoriteIcon from '@mui/icons-material/Favorite';
import IconButton from '@mui/material/IconButton';
import Tooltip from '@mui/material/Tooltip';
import { useTranslation } from 'react-i18next';
import { useState, type MouseEvent } from 'react';
import { logError } from '../../host';
import type { Material } from '../../utils/material';
import { toggleFavourite } from './actions';

const FAVOURITE_RED = '#F74C43';

export interface FavouriteToggleProps {
  material: Material;
  /** The favourite's id, or "" when the material is not a favourite. */
  favouriteId: string;
  refreshFavourites: () => void;
  /** Colour of the heart when the material is not a favourite. */
  idleColor: string;
  size?: number;
}

/** The heart of a card or popover: red with "取消收藏" for a favourite, else "收藏" (English texts in English). */
export function FavouriteToggle({
  material,
  favouriteId,
  refreshFavourites,
  idleColor,
  size = 14,
}: FavouriteToggleProps) {
  const { t } = useTranslation();
  const [pending, setPending] = useState(false);
  const favourite = favouriteId !== '';
  const label = favourite ? t('取消收藏') : t('收藏');
  const onClick = (event: MouseEvent): void => {
    event.stopPropagation();
    if (pending) return;
    setPending(true);
    void toggleFavourite(material, favouriteId, refreshFavourites)
      .catch((err: unknown) => logError('material', 'toggling the favourite failed', err))
      .finally(() => setPending(false));
  };
  return (
    <Tooltip title={label}>
      <IconButton
        size="small"
        aria-label={label}
        aria-pressed={favourite}
        data-testid="favourite-toggle"
        onClick={onClick}
        sx={{ p: 0.25 }}
      >
        <FavoriteIcon sx={{ width: size, height: size, color: favourite ? FAVOURITE_RED : idleColor }} />
      </IconButton>
    </Tooltip>
  );
}
