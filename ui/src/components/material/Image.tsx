import AutorenewIcon from '@mui/icons-material/Autorenew';
import BrokenImageIcon from '@mui/icons-material/BrokenImage';
import { useEffect, useRef, useState, type CSSProperties, type MouseEventHandler, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';

export interface ImageProps {
  src: string;
  /** Width over height of the root box; its height follows its width. */
  aspectRatio?: number;
  /** The fade-in takes half of this, in milliseconds. */
  animationDuration?: number;
  /** Background of the root box. */
  color?: string;
  /** Fill the box by covering it instead of fitting inside it. */
  cover?: boolean;
  disableError?: boolean;
  disableSpinner?: boolean;
  disableTransition?: boolean;
  errorIcon?: ReactNode;
  loading?: ReactNode;
  /** Style of the root box. */
  style?: CSSProperties;
  /** Style of the image. */
  imageStyle?: CSSProperties;
  iconContainerStyle?: CSSProperties;
  onClick?: MouseEventHandler<HTMLDivElement>;
  onError?: () => void;
  /** Called with the natural size once the image has loaded. */
  getImgNaturalSize?: (width: number, height: number) => void;
  /**
   * How urgent the picture is: "high" for the first ones the user looks at,
   * "low" for those further down. There is no deferred ("lazy") loading: the
   * engine keeps a deferred image that never loaded alive after its element
   * is removed, and with it the whole detached page around it (a leak of
   * every visit); the grids draw only the rows near the visible ones anyway.
   */
  priority?: 'high' | 'low' | 'auto';
}

interface LoadState {
  src: string;
  loaded: boolean;
  error: boolean;
}

const FADE_CURVE = 'cubic-bezier(0.4, 0.0, 0.2, 1)';

/**
 * An image in a box of fixed aspect ratio, with a loading icon until it
 * arrives, a broken-image icon when it fails, and a fade-in. The image can
 * be neither dragged nor selected.
 */
export function Image({
  src,
  aspectRatio = 1,
  animationDuration = 3000,
  color = '#fff',
  cover = false,
  disableError = false,
  disableSpinner = false,
  disableTransition = false,
  errorIcon = <BrokenImageIcon sx={{ width: 48, height: 48, color: '#ddd' }} />,
  loading = <AutorenewIcon sx={{ width: 48, height: 48, color: '#ddd' }} />,
  style,
  imageStyle,
  iconContainerStyle,
  onClick,
  onError,
  getImgNaturalSize,
  priority = 'auto',
}: ImageProps) {
  const { t } = useTranslation();
  const [state, setState] = useState<LoadState>({ src, loaded: false, error: false });
  // A new src starts with both flags cleared.
  const current = state.src === src ? state : { src, loaded: false, error: false };
  const img = useRef<HTMLImageElement>(null);
  const latest = useRef({ onError, getImgNaturalSize });
  latest.current = { onError, getImgNaturalSize };

  const loaded = (el: HTMLImageElement): void => {
    setState({ src, loaded: true, error: false });
    latest.current.getImgNaturalSize?.(el.naturalWidth, el.naturalHeight);
  };
  const failed = (): void => {
    if (src !== '') setState({ src, loaded: false, error: true });
    latest.current.onError?.();
  };

  // An image already in the cache may be complete before React sees its load event.
  useEffect(() => {
    const el = img.current;
    if (!el || !el.complete || src === '') return;
    if (el.naturalWidth === 0) failed();
    else loaded(el);
    // Only once per src: later loads arrive as events.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [src]);

  const rootStyle: CSSProperties = {
    backgroundColor: color,
    paddingTop: `${100 / aspectRatio}%`,
    position: 'relative',
    ...style,
  };
  const shownStyle: CSSProperties = {
    width: '100%',
    height: '100%',
    position: 'absolute',
    top: 0,
    left: 0,
    objectFit: cover ? 'cover' : 'contain',
    userSelect: 'none',
    ...(disableTransition
      ? {}
      : {
          opacity: current.loaded ? 1 : 0,
          transition: `opacity ${animationDuration / 2}ms ${FADE_CURVE}`,
        }),
    ...imageStyle,
  };
  const iconStyle: CSSProperties = {
    width: '100%',
    height: '100%',
    position: 'absolute',
    top: 0,
    left: 0,
    display: 'flex',
    alignItems: 'center',
    justifyContent: 'center',
    pointerEvents: 'none',
    ...iconContainerStyle,
  };

  return (
    <div
      style={rootStyle}
      onClick={onClick}
      data-image-state={current.error ? 'error' : current.loaded ? 'loaded' : 'loading'}
    >
      {src !== '' && (
        <img
          ref={img}
          src={src}
          alt={t("Can't load")}
          style={shownStyle}
          // Decoded off the page's thread: a grid of pictures arriving together does not hold up a frame.
          decoding="async"
          fetchPriority={priority}
          draggable={false}
          onDragStart={(e) => e.preventDefault()}
          onContextMenu={(e) => e.preventDefault()}
          onLoad={(e) => loaded(e.currentTarget)}
          onError={failed}
        />
      )}
      <div style={iconStyle}>
        {!disableSpinner && !current.loaded && !current.error && loading}
        {!disableError && current.error && errorIcon}
      </div>
    </div>
  );
}
