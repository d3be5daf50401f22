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
import { PRIMARY_MAIN, ratioHeight, ratioWidth } from '../utils/constants';
import { BrandLogo } from './BrandLogo';
import { Redirection } from './Redirection';

/** Pass as `title` to show the brand logo instead of a text. */
export const BRAND_TITLE = 'LUMORA';

/** Height of the profile page's bar; the brand title's close icon follows it. */
export const titleBarHeight = 40;

export interface LUMORABarProps {
  /** A string-table key, a composed label (`ComposedTitle`), or `BRAND_TITLE`. */
  title: ReactNode;
  width?: number | string;
  height: number;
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

/** The smallest press target of the close button, in CSS pixels, whatever the glyph's size. */
export const CLOSE_TARGET = 24;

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
  height,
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
  const iconSize = 8.25 * ratioWidth;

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

  const hide = (event: MouseEvent): void => {
    event.stopPropagation();
    hideWindow();
  };

  let left: ReactNode;
  if (onBack) {
    left = (
      <IconButton aria-label={t('back')} onMouseDown={(e) => e.stopPropagation()} onClick={onBack} sx={{ p: 0 }}>
        <ArrowBackIosNewIcon sx={{ width: iconSize, height: iconSize }} />
      </IconButton>
    );
  } else if (brand) {
    left = <BrandLogo height={height * 0.6} />;
  } else {
    left = (
      <Typography
        component="div"
        data-testid="bar-title"
        sx={{ fontWeight: 'bold', fontSize: '17.3px', color: 'rgba(0, 0, 0, 0.9)' }}
      >
        {typeof title === 'string' ? t(title) : title}
      </Typography>
    );
  }

  const closeIcon = brand ? 0.4528 * titleBarHeight : iconSize;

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
        height,
        bgcolor: '#fff',
        color: 'inherit',
        boxShadow: 'none',
        mb: noMargin ? 0 : `${ratioWidth}px`,
      }}
    >
      <Toolbar
        disableGutters
        sx={{
          minHeight: `${height}px !important`,
          height,
          alignItems: brand ? 'center' : 'flex-start',
          pt: brand ? 0 : `${6.5 * ratioHeight}px`,
          pl: brand ? '2.2%' : '5.5%',
          pr: brand ? '1%' : '4.5%',
        }}
      >
        <div style={{ flexGrow: 1, display: 'flex', alignItems: 'center', minWidth: 0 }}>{left}</div>
        <IconButton
          aria-label={t('close')}
          onMouseDown={(e) => e.stopPropagation()}
          onClick={hide}
          // The target is at least CLOSE_TARGET square around the glyph; the
          // negative margin keeps the glyph where the layout puts it.
          sx={{
            borderRadius: 0,
            p: 0,
            width: Math.max(CLOSE_TARGET, closeIcon),
            height: Math.max(CLOSE_TARGET, closeIcon),
            m: `${Math.min(0, (closeIcon - CLOSE_TARGET) / 2)}px`,
          }}
        >
          <CloseIcon sx={{ width: closeIcon, height: closeIcon }} />
        </IconButton>
      </Toolbar>
      <Redirection refresh={refresh} ignoreOff={ignoreOff} />
    </AppBar>
  );
}
