import CheckIcon from '@mui/icons-material/CheckCircleOutlined';
import WarningIcon from '@mui/icons-material/WarningAmberOutlined';
import Box from '@mui/material/Box';
import { styled } from '@mui/material/styles';
import Tooltip from '@mui/material/Tooltip';
import type { TFunction } from 'i18next';
import { useMemo } from 'react';
import { useTranslation } from 'react-i18next';
import { checkPalette, type PaletteVision, type VisionKind } from '../utils/colourVision';

/** Full and short names of each kind, as string-table keys. */
const KIND_NAME: Record<VisionKind, string> = {
  protanopia: 'Protanopia',
  deuteranopia: 'Deuteranopia',
  tritanopia: 'Tritanopia',
};
const KIND_SHORT: Record<VisionKind, string> = {
  protanopia: 'Protan',
  deuteranopia: 'Deutan',
  tritanopia: 'Tritan',
};

/** What the badge says in full: to screen readers, and on hover or focus. */
export function describeVision(vision: PaletteVision, t: TFunction): string {
  if (vision.safe) {
    return t(
      'Colour-vision safe: every pair of colours stays distinguishable with protanopia, deuteranopia and tritanopia.',
    );
  }
  const lost = vision.kinds
    .filter((k) => k.losesPair && k.closest)
    .map((k) =>
      t('With {{kind}}, {{first}} and {{second}} look alike.', {
        kind: t(KIND_NAME[k.kind]),
        first: k.closest?.colours[0],
        second: k.closest?.colours[1],
      }),
    );
  return [t('Not colour-vision safe.'), ...lost].join(' ');
}

// What a badge says about a check, per language: a page that keeps its checks
// (the palette browser) draws the same badges again on every visit.
const WORDS = new WeakMap<PaletteVision, { language: string; text: string; label: string }>();

function wordsOf(vision: PaletteVision, language: string, t: TFunction): { text: string; label: string } {
  const held = WORDS.get(vision);
  if (held?.language === language) return held;
  const words = {
    language,
    text: describeVision(vision, t),
    label: vision.safe
      ? t('Colour-vision safe')
      : t('Hard for: {{kinds}}', { kinds: vision.failing.map((k) => t(KIND_SHORT[k])).join(' · ') }),
  };
  WORDS.set(vision, words);
  return words;
}

function SeenRow({ label, colours, kind }: { label: string; colours: readonly string[]; kind: string }) {
  return (
    <Box data-seen={kind} sx={{ display: 'flex', alignItems: 'center', gap: 1, mt: 0.5 }}>
      <Box component="span" sx={{ minWidth: 64, fontSize: 11 }}>
        {label}
      </Box>
      <Box component="span" sx={{ display: 'flex' }}>
        {colours.map((c, i) => (
          <Box
            key={`${i}-${c}`}
            component="span"
            data-colour={c}
            sx={{ width: 16, height: 16, background: c, border: '1px solid rgba(255, 255, 255, 0.6)' }}
          />
        ))}
      </Box>
    </Box>
  );
}

function Details({ colours, vision, text }: { colours: readonly string[]; vision: PaletteVision; text: string }) {
  const { t } = useTranslation();
  return (
    <Box data-vision-details sx={{ fontSize: 12, lineHeight: 1.4 }}>
      <Box component="span" sx={{ display: 'block', mb: 0.5 }}>
        {text}
      </Box>
      <SeenRow label={t('Typical colour vision')} colours={colours} kind="typical" />
      {vision.kinds.map((k) => (
        <SeenRow key={k.kind} label={t(KIND_NAME[k.kind])} colours={k.seen} kind={k.kind} />
      ))}
    </Box>
  );
}

// The mark's rules are made once: a grid of palettes draws a badge in every
// cell, and style props would be worked out again for each on every draw.
const Mark = styled('span')(({ theme }) => ({
  display: 'inline-flex',
  alignItems: 'center',
  gap: theme.spacing(0.25),
  maxWidth: '100%',
  padding: theme.spacing(0, 0.5),
  borderRadius: theme.shape.borderRadius,
  fontSize: 11,
  lineHeight: '18px',
  whiteSpace: 'nowrap',
  overflow: 'hidden',
  textOverflow: 'ellipsis',
  color: '#8A4B00',
  backgroundColor: '#FFF1DC',
  cursor: 'default',
  '&[data-vision="safe"]': { color: '#006C48', backgroundColor: '#E3F5EC' },
  '&:focus-visible': { outline: `2px solid ${theme.palette.primary.main}` },
}));
const MarkLabel = styled('span')({ overflow: 'hidden', textOverflow: 'ellipsis' });
const ICON_SX = { fontSize: 13, flex: 'none' } as const;

export interface ColourVisionBadgeProps {
  /** The colours to check, in the order they are shown. */
  colours: readonly string[];
  /** A check already made for these colours (a list that filters on it has one). */
  vision?: PaletteVision;
  /** Shows the details on hover or focus (default); false draws the mark alone, for now. */
  tip?: boolean;
}

/**
 * A compact mark saying whether a set of colours stays distinguishable for
 * readers with protanopia, deuteranopia or tritanopia, or which of them lose
 * a pair. It says so in words (icon and colour only repeat it); the full
 * sentence, with the closest pair named, is its accessible name and shows on
 * hover or focus together with the colours as each kind sees them.
 */
export function ColourVisionBadge({ colours, vision: given, tip = true }: ColourVisionBadgeProps) {
  const { t, i18n } = useTranslation();
  const vision = useMemo(() => given ?? checkPalette(colours), [given, colours]);
  const { text, label } = wordsOf(vision, i18n.language, t);
  const Icon = vision.safe ? CheckIcon : WarningIcon;
  const mark = (
    <Mark
      role="img"
      tabIndex={0}
      aria-label={text}
      data-vision={vision.safe ? 'safe' : 'unsafe'}
      data-failing={vision.failing.join(' ')}
    >
      <Icon sx={ICON_SX} aria-hidden />
      <MarkLabel data-vision-label>{label}</MarkLabel>
    </Mark>
  );
  if (!tip) return mark;
  return (
    <Tooltip title={<Details colours={colours} vision={vision} text={text} />} placement="bottom" arrow>
      {mark}
    </Tooltip>
  );
}
