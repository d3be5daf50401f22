import { memo } from 'react';
import { previewUrl, recordSize, type Material, type PixelSize } from '../../utils/material';
import type { InsertContext } from './actions';
import { insertMaterial } from './actions';
import { CardFrame, type CardLook } from './CardFrame';
import { FavouriteToggle } from './FavouriteToggle';

export const CARD_SIZE = 120;
/** The name line under each card. */
export const CAPTION_HEIGHT = 18;
/** Card margins (top, right, bottom, left) with the side bar expanded and collapsed. */
export const CARD_MARGIN = {
  expanded: [9.75, 18, 9.75, 1.5],
  collapsed: [5.5, 9.5, 5.5, 1.5],
} as const;

/** Outer width and height of a card, margins included. */
export function cardCell(collapsed: boolean): PixelSize {
  const [top, right, bottom, left] = collapsed ? CARD_MARGIN.collapsed : CARD_MARGIN.expanded;
  return { width: CARD_SIZE + left + right, height: CARD_SIZE + CAPTION_HEIGHT + top + bottom };
}

function look(collapsed: boolean): CardLook {
  const [m0, m1, m2, m3] = collapsed ? CARD_MARGIN.collapsed : CARD_MARGIN.expanded;
  return {
    width: CARD_SIZE,
    height: CARD_SIZE,
    margin: `${m0}px ${m1}px ${m2}px ${m3}px`,
    background: '#EAF2FF',
    shadow: '0 1px 4px rgba(0, 0, 0, 0.08)',
    previewStyle: { top: 24, left: 24, width: 72, height: 72 },
    quietPreview: true,
    captionHeight: CAPTION_HEIGHT,
  };
}
const LOOKS = { expanded: look(false), collapsed: look(true) };

export interface MaterialCardProps extends InsertContext {
  material: Material;
  favouriteId: string;
  collapsed: boolean;
  refreshFavourites: () => void;
  /** Opens the details popover over this card's box. */
  onOpen: (box: HTMLElement, material: Material) => void;
  /** The pointer left the card. */
  onLeave: () => void;
  /** Among the cards of the first screen: the preview is fetched first. */
  priority?: boolean;
}

/** One material of the library: the shared card with the favourite heart in its bar. */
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
  priority = false,
}: MaterialCardProps) {
  const name = material.name ?? '';
  return (
    <CardFrame
      look={collapsed ? LOOKS.collapsed : LOOKS.expanded}
      preview={previewUrl(material)}
      name={name}
      dataAttrs={{ 'data-material-id': material.id }}
      nameTestId="card-name"
      insertTestId="insert-button"
      initialSize={recordSize(material)}
      onInsert={(size) => void insertMaterial(material, size, { send, setBusy, refreshProfile })}
      onOpen={(box) => onOpen(box, material)}
      onLeave={onLeave}
      priority={priority}
      actions={
        <FavouriteToggle
          material={material}
          favouriteId={favouriteId}
          refreshFavourites={refreshFavourites}
          idleColor="#fff"
          size={13}
        />
      }
    />
  );
});
