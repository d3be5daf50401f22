import DeleteOutlineIcon from '@mui/icons-material/DeleteOutlineOutlined';
import LockIcon from '@mui/icons-material/Lock';
import LockOpenIcon from '@mui/icons-material/LockOpenOutlined';
import RefreshIcon from '@mui/icons-material/Refresh';
import Box from '@mui/material/Box';
import Button from '@mui/material/Button';
import CircularProgress from '@mui/material/CircularProgress';
import IconButton from '@mui/material/IconButton';
import Tooltip from '@mui/material/Tooltip';
import Typography from '@mui/material/Typography';
import FormControlLabel from '@mui/material/FormControlLabel';
import Switch from '@mui/material/Switch';
import { useCallback, useEffect, useState } from 'react';
import { useDropzone, type FileRejection } from 'react-dropzone';
import { useTranslation } from 'react-i18next';
import { ColourVisionBadge } from '../../components/ColourVisionBadge';
import { MAX_DROPS, Palette } from '../../components/Palette';
import { message } from '../../notices';
import { dropReasons } from '../../components/dropReason';
import { usePaletteGenerator, type Candidate } from './usePaletteGenerator';

/**
 * Largest picture file taken, in bytes: the 10 MB the hint names. (The
 * picture is cut down to 300 pixels before it is sent, so its file size
 * costs nothing on the wire.)
 */
export const MAX_PICTURE_BYTES = 10 * 1024 * 1024;
/** Side of the picture box: a share of the window's 446-pixel height. */
const BOX_SIDE = 0.7 * 446;
const ACCEPT = { 'image/png': ['.png'], 'image/jpeg': ['.jpg', '.jpeg'] };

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
        const reason = dropReasons(refused.errors, MAX_PICTURE_BYTES);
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
        <input {...getInputProps({ 'aria-label': t('Choose a local image') })} />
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

interface CandidatesProps {
  candidates: Candidate[];
  noneSafe: boolean;
  preferSafe: boolean;
  onPreferSafe: (on: boolean) => void;
  onInsert: (colours: readonly string[]) => void;
  onToggleLock: (plan: number, index: number) => void;
  onRegenerate: (plan: number) => void;
}

/** One toggle per colour of a candidate: a locked colour stays when the others are drawn again. */
function LockRow({ candidate, onToggle }: { candidate: Candidate; onToggle: (index: number) => void }) {
  const { t } = useTranslation();
  return (
    <Box role="group" aria-label={t('Lock colours')} sx={{ display: 'flex', gap: 0.25 }}>
      {candidate.colours.slice(0, MAX_DROPS).map((colour, i) => {
        const locked = candidate.locked[i] ?? false;
        return (
          <IconButton
            key={`${i}-${colour}`}
            size="small"
            aria-pressed={locked}
            aria-label={t(locked ? 'Unlock {{colour}}' : 'Lock {{colour}}', { colour })}
            data-lock={i}
            onClick={() => onToggle(i)}
            sx={{ p: 0.25, color: locked ? 'primary.main' : 'text.disabled' }}
          >
            {locked ? <LockIcon sx={{ fontSize: 16 }} /> : <LockOpenIcon sx={{ fontSize: 16 }} />}
          </IconButton>
        );
      })}
    </Box>
  );
}

function Candidates({
  candidates,
  noneSafe,
  preferSafe,
  onPreferSafe,
  onInsert,
  onToggleLock,
  onRegenerate,
}: CandidatesProps) {
  const { t } = useTranslation();
  return (
    <Box sx={{ flex: 1, minWidth: 0, display: 'flex', flexDirection: 'column' }}>
      <FormControlLabel
        sx={{ alignSelf: 'flex-end', mr: 0, '& .MuiFormControlLabel-label': { fontSize: 13 } }}
        control={<Switch size="small" checked={preferSafe} onChange={(_event, on) => onPreferSafe(on)} />}
        label={t('prefer colour-vision safe')}
      />
      <Typography
        role="status"
        variant="caption"
        color="warning.main"
        data-none-safe={noneSafe ? 'true' : 'false'}
        sx={{ alignSelf: 'flex-end', minHeight: 20 }}
      >
        {noneSafe ? t('None of these candidates is colour-vision safe; they keep their order.') : ''}
      </Typography>
      <Box
        role="list"
        data-candidates
        sx={{ display: 'grid', gridTemplateColumns: 'repeat(2, 1fr)', gap: 1, alignContent: 'start' }}
      >
        {candidates.map((candidate) => {
          const { plan, colours, vision, locked } = candidate;
          const allLocked = locked.length > 0 && locked.every(Boolean);
          return (
            <Box
              role="listitem"
              key={plan}
              data-plan={plan}
              sx={{ display: 'flex', flexDirection: 'column', alignItems: 'center', gap: 0.25, minWidth: 0 }}
            >
              <Palette colors={colours} />
              <LockRow candidate={candidate} onToggle={(i) => onToggleLock(plan, i)} />
              <ColourVisionBadge colours={colours} vision={vision} />
              <Box sx={{ display: 'flex', gap: 0.5 }}>
                <Button size="small" variant="outlined" onClick={() => onInsert(colours)} sx={{ py: 0 }} data-insert>
                  {t('Insert')}
                </Button>
                <Tooltip title={t('Regenerate')}>
                  <span>
                    <IconButton
                      size="small"
                      color="primary"
                      aria-label={t('Regenerate')}
                      onClick={() => onRegenerate(plan)}
                      disabled={allLocked}
                      sx={{ p: 0.25 }}
                      data-regenerate
                    >
                      <RefreshIcon fontSize="small" />
                    </IconButton>
                  </span>
                </Tooltip>
              </Box>
            </Box>
          );
        })}
      </Box>
    </Box>
  );
}

/**
 * The palette generator: a picture from a file or from the selected shape,
 * its main colours extracted by the palette service, and four candidate
 * palettes from them, each insertable as the presentation's theme. The
 * behaviour lives in usePaletteGenerator; this draws it.
 */
export function PaletteGenerator() {
  const { t } = useTranslation();
  const g = usePaletteGenerator();
  return (
    <Box
      data-page="PaletteGenerator"
      data-busy={g.busy ? 'true' : 'false'}
      sx={{ height: '100%', display: 'flex', flexDirection: 'column', px: 3, pb: 2 }}
    >
      <Typography variant="body2" color="text.secondary" sx={{ py: 1 }}>
        {t('请上传你想提取色彩的图片')}
      </Typography>
      <Box sx={{ display: 'flex', alignItems: 'flex-start', gap: 3, flex: 1, minHeight: 0 }}>
        <PictureBox
          picture={g.picture}
          busy={g.busy}
          onPicture={g.takePicture}
          onRemove={g.removePicture}
          onUseShape={g.takeSelectedShape}
        />
        {g.picture && (
          <Box sx={{ alignSelf: 'center' }}>
            <Button
              variant="contained"
              disabled={g.busy}
              onClick={() => void g.generate()}
              startIcon={g.busy ? <CircularProgress size={16} color="inherit" /> : undefined}
            >
              {t('Generate')}
            </Button>
          </Box>
        )}
        {g.candidates && (
          <Candidates
            candidates={g.candidates}
            noneSafe={g.noneSafe}
            preferSafe={g.preferSafe}
            onPreferSafe={g.setPreferSafe}
            onInsert={g.insert}
            onToggleLock={g.toggleLock}
            onRegenerate={g.regenerate}
          />
        )}
      </Box>
    </Box>
  );
}
