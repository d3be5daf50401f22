import AddToPhotosIcon from '@mui/icons-material/AddToPhotos';
import ContentCopyIcon from '@mui/icons-material/ContentCopy';
import FormatQuoteIcon from '@mui/icons-material/FormatQuote';
import Box from '@mui/material/Box';
import Chip from '@mui/material/Chip';
import Divider from '@mui/material/Divider';
import IconButton from '@mui/material/IconButton';
import Tooltip from '@mui/material/Tooltip';
import Typography from '@mui/material/Typography';
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { clipboard, logError } from '../../host';
import { message } from '../../notices';
import {
  citationParts,
  originText,
  previewUrl,
  recordSize,
  shownTags,
  type Material,
  type PixelSize,
} from '../../utils/material';
import { insertMaterial, type InsertContext } from './actions';
import { AnchoredPopover, POPOVER_SIZE } from './AnchoredPopover';
import { FavouriteToggle } from './FavouriteToggle';
import { Image } from './Image';
import { CITATION_GUIDE_PATH, openWebsitePage, RIGHTS_STATEMENT_PATH } from './website';

// The brand title tiled behind the preview, so a copied screenshot carries it.
const WATERMARK = `url("data:image/svg+xml,${encodeURIComponent(
  '<svg xmlns="http://www.w3.org/2000/svg" width="44" height="10" viewBox="0 0 44 10"><text x="0" y="8" font-size="8" font-family="sans-serif" font-weight="bold" fill="#0052D9">LUMORA</text></svg>',
)}")`;

export interface MaterialPopoverProps extends InsertContext {
  /** What the page shows; nothing is drawn without one. */
  material: Material | null;
  /** The card box the page last opened it over; the page clears it when the pointer leaves the card. */
  anchor: HTMLElement | null;
  favouriteId: string;
  refreshFavourites: () => void;
  /** Escape or the backdrop closed it. */
  onDismiss?: () => void;
}

/**
 * Details of a material over its card: favourite and insert, the preview on
 * a watermark, name and origin, the citation guide and the licence and tags.
 * It opens when the page hands it an anchor while closed, and closes on a
 * close request only once the page has cleared the anchor.
 */
export function MaterialPopover({
  material,
  anchor,
  favouriteId,
  refreshFavourites,
  onDismiss,
  send,
  setBusy,
  refreshProfile,
}: MaterialPopoverProps) {
  const { t } = useTranslation();
  const [size, setSize] = useState<PixelSize | null>(null);

  // A preview that is not loaded yet: the record's own size stands in.
  useEffect(() => setSize(null), [material]);

  if (!material) return null;
  const name = material.name ?? '';

  const insert = (): void => {
    void insertMaterial(material, size ?? recordSize(material), { send, setBusy, refreshProfile });
  };
  const citation = t('citation-text', { ...citationParts(material, t('unknown')) });
  const copyCitation = (): void => {
    clipboard.writeText(citation).then(
      () => message.success(t('Citation copied')),
      (err: unknown) => {
        logError('material', 'copying the citation failed', err);
        message.error(t('The citation could not be copied.'));
      },
    );
  };

  return (
    <AnchoredPopover anchor={anchor} onDismiss={onDismiss} testId="material-popover">
      <Box
        aria-hidden
        sx={{
          position: 'absolute',
          left: '15%',
          top: '5%',
          width: 220,
          height: 220,
          backgroundImage: WATERMARK,
          backgroundSize: '44px 10px',
          backgroundPosition: '100px 100px',
          opacity: 0.15,
          pointerEvents: 'none',
        }}
      />
      <Box sx={{ position: 'relative', display: 'flex', justifyContent: 'space-between', px: 1, pt: 1 }}>
        <FavouriteToggle
          material={material}
          favouriteId={favouriteId}
          refreshFavourites={refreshFavourites}
          idleColor="#000"
          size={18}
        />
        <Tooltip title={t('click here to insert material into powerpoint')}>
          <IconButton
            size="small"
            aria-label={t('click here to insert material into powerpoint')}
            data-testid="popover-insert"
            onClick={insert}
          >
            <AddToPhotosIcon sx={{ width: 18, height: 18 }} />
          </IconButton>
        </Tooltip>
      </Box>
      <Box sx={{ position: 'relative', display: 'flex', justifyContent: 'center', pt: '5%' }}>
        <Image
          src={previewUrl(material)}
          color="transparent"
          animationDuration={1000}
          style={{ width: POPOVER_SIZE * 0.65, height: POPOVER_SIZE * 0.65, paddingTop: 0 }}
          imageStyle={{ objectFit: 'scale-down' }}
          getImgNaturalSize={(width, height) => setSize({ width, height })}
        />
      </Box>
      <Box sx={{ position: 'relative', display: 'flex', justifyContent: 'space-between', gap: 1, px: 2, pt: 1 }}>
        <Typography sx={{ fontSize: 14, fontWeight: 'bold', overflowWrap: 'anywhere' }} data-testid="popover-name">
          {name || t('unknown')}
        </Typography>
        <Typography sx={{ fontSize: 12, color: 'text.secondary', textAlign: 'right' }} data-testid="popover-origin">
          {material.source ? originText(material) : t('unknown')}
        </Typography>
      </Box>
      <Divider sx={{ mx: 2, my: 0.5 }} />
      <Box sx={{ display: 'flex', justifyContent: 'flex-end', px: 1 }}>
        <Tooltip title={t('Citation guide')}>
          <IconButton
            size="small"
            aria-label={t('Citation guide')}
            onClick={() => openWebsitePage(CITATION_GUIDE_PATH)}
          >
            <FormatQuoteIcon fontSize="small" />
          </IconButton>
        </Tooltip>
      </Box>
      <Box
        sx={{ display: 'flex', flexWrap: 'wrap', alignItems: 'center', gap: 0.5, px: 2, pb: 1 }}
        data-testid="popover-chips"
      >
        <Typography component="span" sx={{ fontSize: 12, color: 'text.secondary' }}>
          {t('Licence')}
          {t(': ')}
        </Typography>
        <Chip
          size="small"
          color="primary"
          variant="outlined"
          label={material.protocal || t('unknown')}
          onClick={() => openWebsitePage(RIGHTS_STATEMENT_PATH)}
          data-testid="licence-chip"
        />
        {shownTags(material).map((tag, i) => (
          <Chip key={`${tag}-${i}`} size="small" label={tag} data-testid="tag-chip" />
        ))}
      </Box>
      <Box sx={{ position: 'relative', px: 2, pb: 1.5 }} data-testid="popover-citation">
        <Box sx={{ display: 'flex', alignItems: 'center', justifyContent: 'space-between' }}>
          <Typography sx={{ fontSize: 12, fontWeight: 'bold' }}>{t('How to cite')}</Typography>
          <Tooltip title={t('Copy citation')}>
            <IconButton size="small" aria-label={t('Copy citation')} onClick={copyCitation} data-testid="copy-citation">
              <ContentCopyIcon sx={{ width: 16, height: 16 }} />
            </IconButton>
          </Tooltip>
        </Box>
        <Typography
          data-testid="citation-text"
          sx={{ fontSize: 12, color: 'text.secondary', overflowWrap: 'anywhere', userSelect: 'text' }}
        >
          {citation}
        </Typography>
      </Box>
    </AnchoredPopover>
  );
}
