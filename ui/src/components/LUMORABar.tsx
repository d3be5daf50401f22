import ArrowBackIosNewIcon from '@mui/icons-material/ArrowBackIosNew';
import CloseIcon from '@mui/icons-material/Close';
import AppBar from '@mui/material/AppBar';
import IconButton from '@mui/material/IconButton';
import Toolbar from '@mui/material/Toolbar';
import Typography from '@mui/material/Typography';
import { useEffect, type MouseEvent, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { currentWindow, invoke, logError, STORE_KEYS } from '../host';
import { useEscapeHides } from '../hooks/useEscapeHides';
import { PRIMARY_MAIN, ratioWidth } from '../utils/constants';
import { BrandLogo } from './BrandLogo';
import { Redirection } from './Redirection';

/** Pass as `title` to show the brand logo instead of a text. */
export const BRAND_TITLE = 'LUMORA';

export interface LUMORABarProps {
  /** A string-table key, a composed label (`ComposedTitle`), or `BRAND_TITLE`. */
  title: ReactNode;
  width?: number | string;
  className?: string;
  noMargin?: boolean;
  /** The sign-in page: always on top, the stored flag is not read. */
  needLogin?: boolean;
  /** The page runs in the secondary window: "onTopSecondary" decides. */
  helpWindow?: boolean;
  /** Shows a back arrow in place of the title; the page decides where it leads. */
  onBack?: () => void;
  refresh?: () => void;
  ignoreOff?: boolean;
}

/** "lumora" in the brand colour, " - ", then the page's name; each looked up. */
export function ComposedTitle({ name }: { name: string }) {
  const { t } = useTranslation();
  return (
    <>
      <span style={{ color: PRIMARY_MAIN }}>{t('lumora')}</span>
      {t(' - ')}
      {t(name)}
    </>
  );
}

/**
 * One title bar in every window: the title (or logo, or back arrow) sits
 * TITLE_LEFT from the left and TITLE_TOP from the top whatever the window's
 * width, the close button TITLE_RIGHT from the right, one glyph size, and one
 * focus mark (the brand blue, 6.6:1 on the white bar).
 */
export const TITLE_LEFT = 20;
export const TITLE_RIGHT = 12;
export const TITLE_TOP = 12;
/** The press target of the title bar's buttons, in CSS pixels, and their glyph. */
export const CLOSE_TARGET = 24;
export const BAR_GLYPH = 16;
/**
 * The height of every title bar, in CSS pixels: the bars `LUMORABar` draws and
 * the material pages' title strip alike, so a window's content always starts
 * at the same place below its bar. The button row sits TITLE_TOP from the top
 * with as much below it.
 */
export const titleBarHeight = 2 * TITLE_TOP + CLOSE_TARGET;
export const FOCUS_MARK = {
  '&.Mui-focusVisible, &:focus-visible': { outline: `2px solid ${PRIMARY_MAIN}`, outlineOffset: '-2px' },
} as const;

/** The close button of every title bar: it hides the window. */
export function CloseButton({ label, onClose, testId }: { label: string; onClose: () => void; testId?: string }) {
  return (
    <IconButton
      aria-label={label}
      data-testid={testId}
      onMouseDown={(e) => e.stopPropagation()}
      onClick={(e) => {
        e.stopPropagation();
        onClose();
      }}
      sx={{ borderRadius: 0, p: 0, width: CLOSE_TARGET, height: CLOSE_TARGET, flex: 'none', ...FOCUS_MARK }}
    >
      <CloseIcon sx={{ width: BAR_GLYPH, height: BAR_GLYPH }} />
    </IconButton>
  );
}

function hideWindow(): void {
  currentWindow()
    .hide()
    .catch((err: unknown) => logError('title-bar', 'hide failed', err));
}

function startDragging(event: MouseEvent): void {
  if (event.button !== 0) return;
  currentWindow()
    .startDragging()
    .catch((err: unknown) => logError('title-bar', 'start dragging failed', err));
}

/**
 * The title bar of every page: drag region, title or logo or back arrow,
 * close button that hides the window, the stored always-on-top flag, and the
 * page's `Redirection`.
 */
export function LUMORABar({
  title,
  width = '100%',
  className,
  noMargin = false,
  needLogin = false,
  helpWindow = false,
  onBack,
  refresh,
  ignoreOff = false,
}: LUMORABarProps) {
  const { t } = useTranslation();
  const brand = title === BRAND_TITLE;

  useEffect(() => {
    const win = currentWindow();
    if (needLogin) {
      win.setAlwaysOnTop(true).catch((err: unknown) => logError('title-bar', 'set always on top failed', err));
      return;
    }
    let live = true;
    const key = helpWindow ? STORE_KEYS.onTopSecondary : STORE_KEYS.onTopMain;
    invoke('get_store', { key })
      .then((value) => (live ? win.setAlwaysOnTop(value === '1') : undefined))
      .catch((err: unknown) => logError('title-bar', `applying ${key} failed`, err));
    return () => {
      live = false;
    };
  }, [needLogin, helpWindow]);

  useEscapeHides(hideWindow);

  let left: ReactNode;
  if (onBack) {
    left = (
      <IconButton
        aria-label={t('back')}
        onMouseDown={(e) => e.stopPropagation()}
        onClick={onBack}
        sx={{ borderRadius: 0, p: 0, width: CLOSE_TARGET, height: CLOSE_TARGET, ...FOCUS_MARK }}
      >
        <ArrowBackIosNewIcon sx={{ width: BAR_GLYPH, height: BAR_GLYPH }} />
      </IconButton>
    );
  } else if (brand) {
    left = <BrandLogo height={CLOSE_TARGET} />;
  } else {
    left = (
      <Typography
        component="div"
        data-testid="bar-title"
        sx={{
          fontWeight: 'bold',
          fontSize: '17.3px',
          lineHeight: `${CLOSE_TARGET}px`,
          minHeight: CLOSE_TARGET,
          color: 'rgba(0, 0, 0, 0.9)',
        }}
      >
        {typeof title === 'string' ? t(title) : title}
      </Typography>
    );
  }

  return (
    <AppBar
      position="sticky"
      elevation={0}
      className={className}
      onMouseDown={startDragging}
      data-drag-region="true"
      sx={{
        top: 0,
        width,
        height: titleBarHeight,
        bgcolor: '#fff',
        color: 'inherit',
        boxShadow: 'none',
        mb: noMargin ? 0 : `${ratioWidth}px`,
      }}
    >
      <Toolbar
        disableGutters
        sx={{
          minHeight: `${titleBarHeight}px !important`,
          height: titleBarHeight,
          alignItems: 'flex-start',
          pt: `${TITLE_TOP}px`,
          pl: `${TITLE_LEFT}px`,
          pr: `${TITLE_RIGHT}px`,
        }}
      >
        <div style={{ flexGrow: 1, display: 'flex', alignItems: 'center', minWidth: 0, height: CLOSE_TARGET }}>
          {left}
        </div>
        <CloseButton label={t('close')} onClose={hideWindow} />
      </Toolbar>
      <Redirection refresh={refresh} ignoreOff={ignoreOff} />
    </AppBar>
  );
}
