import DeleteOutlineIcon from '@mui/icons-material/DeleteOutlineOutlined';
import Box from '@mui/material/Box';
import Button from '@mui/material/Button';
import CircularProgress from '@mui/material/CircularProgress';
import IconButton from '@mui/material/IconButton';
import Typography from '@mui/material/Typography';
import { useCallback, useEffect, useRef, useState } from 'react';
import { useDropzone, type FileRejection } from 'react-dropzone';
import { useTranslation } from 'react-i18next';
import { AddinRequestSuperseded, AddinRequestTimeout, useAddinRequest } from '../../addin/useAddinRequest';
import { toAddinMessage } from '../../addin/wire';
import { Palette } from '../../components/Palette';
import { fs, hostLog } from '../../host';
import { message } from '../../notices';
import { failureText } from '../../services';
import { makeCandidates } from './candidates';
import { extractColors } from './extractApi';
import { preparePicture } from './preparePicture';

/** Log scope of this page's failures. */
export const LOG_SCOPE = 'palette-generator';
/** Largest picture file taken, in bytes. */
export const MAX_PICTURE_BYTES = 5 * 1024 * 1024;
/** Side of the picture box: a share of the window's 446-pixel height. */
const BOX_SIDE = 0.7 * 446;
/** How long the network-error and fallback notices stay. */
const SHORT_NOTICE_MS = 1500;
/** Name of the file a shape's picture is wrapped in. */
const SHAPE_FILE_NAME = 'tmp.png';
const PNG_SIGNATURE = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];

const ACCEPT = { 'image/png': ['.png'], 'image/jpeg': ['.jpg', '.jpeg'] };

function isPng(bytes: Uint8Array): boolean {
  return PNG_SIGNATURE.every((b, i) => bytes[i] === b);
}

/** The picture as an object address, released when it changes or the page goes. */
function usePictureUrl(picture: File | null): string | null {
  const [url, setUrl] = useState<string | null>(null);
  useEffect(() => {
    if (!picture) {
      setUrl(null);
      return;
    }
    const next = URL.createObjectURL(picture);
    setUrl(next);
    return () => URL.revokeObjectURL(next);
  }, [picture]);
  return url;
}

interface PictureBoxProps {
  picture: File | null;
  busy: boolean;
  onPicture: (file: File) => void;
  onRemove: () => void;
  onUseShape: () => void;
}

function PictureBox({ picture, busy, onPicture, onRemove, onUseShape }: PictureBoxProps) {
  const { t } = useTranslation();
  const url = usePictureUrl(picture);
  // One picture at a time: a drop with any file refused loads nothing (the
  // drop zone itself would keep the first of several files).
  const onDrop = useCallback(
    (accepted: File[], rejections: FileRejection[]) => {
      const [refused] = rejections;
      if (refused) {
        const reason = refused.errors[0]?.message ?? '';
        message.error(`${t('File')} ${refused.file.name} ${t('was rejected.')}\n${t('Reason:')} ${reason}`);
        return;
      }
      const [file] = accepted;
      if (file) onPicture(file);
    },
    [t, onPicture],
  );
  const { getRootProps, getInputProps, isDragActive } = useDropzone({
    accept: ACCEPT,
    maxSize: MAX_PICTURE_BYTES,
    maxFiles: 1,
    multiple: false,
    onDrop,
  });

  const frame = {
    width: BOX_SIDE,
    height: BOX_SIDE,
    flex: 'none',
    borderRadius: 2,
    border: '1px dashed',
    borderColor: isDragActive ? 'primary.main' : 'divider',
    bgcolor: isDragActive ? '#DEEBFC' : '#F7F8FA',
  } as const;

  if (picture) {
    return (
      <Box data-picture sx={{ ...frame, position: 'relative', borderStyle: 'solid', p: 1 }}>
        {url && (
          <Box
            component="img"
            src={url}
            alt={picture.name}
            sx={{ width: '100%', height: '100%', objectFit: 'contain', display: 'block' }}
          />
        )}
        <IconButton
          aria-label={t('delete image')}
          onClick={onRemove}
          size="small"
          sx={{ position: 'absolute', left: 6, bottom: 6, bgcolor: 'rgba(255, 255, 255, 0.85)' }}
        >
          <DeleteOutlineIcon fontSize="small" />
        </IconButton>
      </Box>
    );
  }
  return (
    <Box sx={{ ...frame, display: 'flex', flexDirection: 'column', alignItems: 'center', p: 2, gap: 1 }}>
      <Box
        {...getRootProps()}
        data-dropzone
        sx={{
          flex: 1,
          width: '100%',
          display: 'flex',
          flexDirection: 'column',
          alignItems: 'center',
          justifyContent: 'center',
          cursor: 'pointer',
          borderRadius: 2,
          '&:hover, &:focus-visible': { bgcolor: '#EEF3FD' },
          '&:focus-visible': { outline: '2px solid', outlineColor: 'primary.main' },
        }}
      >
        <input {...getInputProps()} />
        <Typography color="primary" sx={{ fontWeight: 500 }}>
          {t('Choose a local image')}
        </Typography>
        <Typography variant="caption" color="text.secondary">
          {t('请上传PNG文件，大小在10M以内')}
        </Typography>
      </Box>
      <Typography variant="caption" color="text.secondary">
        {t('或者')}
      </Typography>
      <Button variant="outlined" size="small" disabled={busy} onClick={onUseShape} data-use-shape>
        {t('Use Selected Shape')}
      </Button>
      <Typography variant="caption" color="text.secondary">
        {t('选中页面内想要提取色彩的内容')}
      </Typography>
    </Box>
  );
}

function Candidates({ plans, onInsert }: { plans: string[][]; onInsert: (plan: string[]) => void }) {
  const { t } = useTranslation();
  return (
    <Box
      role="list"
      data-candidates
      sx={{ display: 'grid', gridTemplateColumns: 'repeat(2, 1fr)', gap: 2, alignContent: 'start', flex: 1 }}
    >
      {plans.map((plan, i) => (
        <Box
          role="listitem"
          key={i}
          data-plan={i}
          sx={{ display: 'flex', flexDirection: 'column', alignItems: 'center', gap: 1, py: 1 }}
        >
          <Palette colors={plan} />
          <Button size="small" variant="outlined" onClick={() => onInsert(plan)} sx={{ py: 0 }}>
            {t('Insert')}
          </Button>
        </Box>
      ))}
    </Box>
  );
}

/**
 * The palette generator: a picture from a file or from the selected shape,
 * its main colours extracted by the palette service, and four candidate
 * palettes from them, each insertable as the presentation's theme.
 */
export function PaletteGenerator() {
  const { t } = useTranslation();
  const [picture, setPicture] = useState<File | null>(null);
  const [plans, setPlans] = useState<string[][] | null>(null);
  const [busy, setBusy] = useState(false);
  // Counts picture changes, so an extraction that ends after its picture
  // was removed or replaced shows nothing.
  const pictureVersion = useRef(0);

  const networkError = useCallback(
    (err: unknown) => {
      hostLog(LOG_SCOPE, failureText(err));
      message.error(t('Network error occurred. Please try again.'), SHORT_NOTICE_MS);
    },
    [t],
  );

  const takePicture = useCallback((file: File | null) => {
    pictureVersion.current++;
    setPicture(file);
    setPlans(null);
  }, []);

  const readShape = useCallback(
    async (path: string) => {
      if (path === '') return;
      try {
        const bytes = await fs.readFile(path);
        if (!isPng(bytes)) throw new Error(`${path} is not a PNG picture`);
        takePicture(new File([new Uint8Array(bytes)], SHAPE_FILE_NAME, { type: 'image/png' }));
      } catch (err) {
        networkError(err);
      }
    },
    [takePicture, networkError],
  );

  // Every picture message is the selected shape, asked for or not.
  const addin = useAddinRequest({
    onMessage: (parsed, raw) => {
      if (parsed.kind === 'picture' || parsed.kind === 'slide') void readShape(raw.slice(1));
    },
  });
  const { getShape, send } = addin;

  const takeSelectedShape = () => {
    getShape().then(readShape, (err: unknown) => {
      // A time-out has shown its notice; a newer request or leaving the page needs none.
      if (!(err instanceof AddinRequestTimeout) && !(err instanceof AddinRequestSuperseded)) networkError(err);
    });
  };

  const generate = async () => {
    if (!picture || busy) return;
    const version = pictureVersion.current;
    setBusy(true);
    try {
      const image = await preparePicture(picture);
      const colors = await extractColors(image);
      if (version !== pictureVersion.current) return;
      setPlans(makeCandidates(colors));
      if (colors.length === 0) {
        message.error(
          t('We provide you with predefined color since no color can be extracted from this image'),
          SHORT_NOTICE_MS,
        );
      }
    } catch (err) {
      networkError(err);
    } finally {
      setBusy(false);
    }
  };

  return (
    <Box
      data-page="PaletteGenerator"
      data-busy={busy ? 'true' : 'false'}
      sx={{ height: '100%', display: 'flex', flexDirection: 'column', px: 3, pb: 2 }}
    >
      <Typography variant="body2" color="text.secondary" sx={{ py: 1 }}>
        请上传你想提取色彩的图片
      </Typography>
      <Box sx={{ display: 'flex', alignItems: 'flex-start', gap: 3, flex: 1, minHeight: 0 }}>
        <PictureBox
          picture={picture}
          busy={busy}
          onPicture={takePicture}
          onRemove={() => takePicture(null)}
          onUseShape={takeSelectedShape}
        />
        {picture && (
          <Box sx={{ alignSelf: 'center' }}>
            <Button
              variant="contained"
              disabled={busy}
              onClick={() => void generate()}
              startIcon={busy ? <CircularProgress size={16} color="inherit" /> : undefined}
            >
              {t('Generate')}
            </Button>
          </Box>
        )}
        {plans && <Candidates plans={plans} onInsert={(plan) => send(toAddinMessage.insertTheme(plan))} />}
      </Box>
    </Box>
  );
}
