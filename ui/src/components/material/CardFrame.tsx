import AddToPhotosIcon from '@mui/icons-material/AddToPhotos';
import Box from '@mui/material/Box';
import IconButton from '@mui/material/IconButton';
import Tooltip from '@mui/material/Tooltip';
import { FittedText } from '../FittedText';
import { useState, type CSSProperties, type MouseEvent, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import type { PixelSize } from '../../utils/material';
import { DetailsButton } from './DetailsButton';
import { Image } from './Image';

const BAR_HEIGHT = 17;
const BAR_COLOR = '#666666';

/** The look of a card: its box and where its preview sits in it. */
export interface CardLook {
  width: number;
  height: number;
  /** CSS margin of the box. */
  margin: string;
  background: string;
  shadow: string;
  previewStyle: CSSProperties;
  /** Hides the preview's spinner while it loads. */
  quietPreview?: boolean;
  /** Height of the name line drawn under the box (always shown); none when absent. */
  captionHeight?: number;
}

export interface CardFrameProps {
  look: CardLook;
  preview: string;
  /** The name (cut by the room there is; whole in the tooltip and accessible name); empty shows "unknown". */
  name: string;
  /** Data attributes that identify the card to tests and the page. */
  dataAttrs: Record<`data-${string}`, string | number>;
  nameTestId: string;
  insertTestId: string;
  /** Icons of the bar between the name and the insert icon. */
  actions?: ReactNode;
  /** The insert icon was pressed; `size` is the preview's natural size once it has loaded. */
  onInsert: (size: PixelSize | null) => void;
  /** A click or Enter elsewhere on the card: opens the details over `box`. */
  onOpen: (box: HTMLElement) => void;
  /** The pointer left the card. */
  onLeave: () => void;
  /** The preview's size before it has loaded (from the record), if known. */
  initialSize?: PixelSize | null;
  /** Drawn beside the card (a dialog of its own). */
  children?: ReactNode;
  /** The card is among the first the user sees: its preview is fetched first. */
  priority?: boolean;
}

const suppress = (event: { preventDefault: () => void }): void => event.preventDefault();

/**
 * What every material card is: a preview in a box that opens the details on
 * a click, or from the keyboard through its see-through details button (the
 * card itself is no button, so the bar's buttons are not nested in one), and, while the pointer is over it or the keyboard focus is
 * in it, a bar along its bottom edge with the name, the card's own icons and
 * the insert icon. Dragging, selecting and the context menu are suppressed.
 */
export function CardFrame({
  look,
  preview,
  name,
  dataAttrs,
  nameTestId,
  insertTestId,
  actions,
  onInsert,
  onOpen,
  onLeave,
  initialSize = null,
  children,
  priority = false,
}: CardFrameProps) {
  const { t } = useTranslation();
  const [size, setSize] = useState<PixelSize | null>(initialSize);
  const [hover, setHover] = useState(false);

  const insert = (event: MouseEvent): void => {
    event.stopPropagation();
    onInsert(size);
  };
  const insertLabel = t('click here to insert material into powerpoint');
  const shownName = name || t('unknown');

  return (
    <>
      <Box sx={{ m: look.margin, width: look.width, flexShrink: 0 }}>
        <Box
          {...dataAttrs}
          onClick={(event: MouseEvent<HTMLElement>) => onOpen(event.currentTarget)}
          onMouseEnter={() => setHover(true)}
          onMouseLeave={() => {
            setHover(false);
            onLeave();
          }}
          onDragStart={suppress}
          onContextMenu={suppress}
          sx={{
            position: 'relative',
            width: look.width,
            height: look.height,
            bgcolor: look.background,
            boxShadow: look.shadow,
            borderRadius: '4px',
            overflow: 'hidden',
            cursor: 'pointer',
            userSelect: 'none',
            '&:focus-within .card-bar': { display: 'flex' },
          }}
        >
          <Image
            src={preview}
            priority={priority ? 'high' : 'low'}
            color="transparent"
            disableSpinner={look.quietPreview}
            animationDuration={1000}
            style={{ position: 'absolute', paddingTop: 0, ...look.previewStyle }}
            imageStyle={{ objectFit: 'scale-down' }}
            iconContainerStyle={look.quietPreview ? { transform: 'scale(0.6)' } : undefined}
            getImgNaturalSize={(width, height) => setSize({ width, height })}
          />
          <DetailsButton label={shownName} />
          <Box
            className="card-bar"
            data-testid="card-bar"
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
            <FittedText text={shownName} testId={nameTestId} sx={{ flex: 1, color: '#fff', fontSize: 11 }} />
            {actions}
            <Tooltip title={insertLabel}>
              <IconButton
                size="small"
                aria-label={insertLabel}
                data-testid={insertTestId}
                onClick={insert}
                sx={{ p: 0.25, color: '#fff' }}
              >
                <AddToPhotosIcon sx={{ width: 13, height: 13 }} />
              </IconButton>
            </Tooltip>
          </Box>
        </Box>
        {look.captionHeight !== undefined && (
          <FittedText
            text={shownName}
            testId="card-caption"
            sx={{
              height: look.captionHeight,
              lineHeight: `${look.captionHeight}px`,
              fontSize: 12,
              color: '#333',
              textAlign: 'center',
            }}
          />
        )}
      </Box>
      {children}
    </>
  );
}
