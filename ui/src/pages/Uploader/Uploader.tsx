import Alert from '@mui/material/Alert';
import Box from '@mui/material/Box';
import Button from '@mui/material/Button';
import Snackbar from '@mui/material/Snackbar';
import Typography from '@mui/material/Typography';
import { useEffect, useState } from 'react';
import { useDropzone } from 'react-dropzone';
import { useTranslation } from 'react-i18next';
import { dropReason } from '../../components/dropReason';
import { useAddinLink } from '../../addin/useAddinLink';
import { parseAddinMessage } from '../../addin/wire';
import { UploadProgress } from '../../components/material/UploadProgress';
import {
  base64ToBytes,
  bytesToBase64,
  fs,
  hostLog,
  invoke,
  logError,
  STORE_KEYS,
  type TransferProgress,
} from '../../host';
import { message } from '../../notices';
import { addressService, materialService } from '../../services';
import { cancelTransfer, isCancelled, newProgressId, pollProgress } from '../../services/transfer';

const SCOPE = 'uploader';
/** Largest image taken, in bytes. */
export const MAX_IMAGE_BYTES = 1242880;
const ACCEPT = { 'image/png': ['.png'], 'image/jpeg': ['.jpg', '.jpeg'] };
const NOTICE_MS = 1500;

/** Reads an image the add-in names: an http(s) address through the host, anything else as a local path. */
async function readPushedImage(location: string): Promise<File> {
  let bytes: Uint8Array;
  if (/^https?:\/\//i.test(location)) {
    const reply = await addressService.send('GET', location, { responseType: 'binary' });
    if (reply.status < 200 || reply.status > 299) throw new Error(`status ${reply.status} for ${location}`);
    bytes = base64ToBytes(reply.body);
  } else {
    bytes = await fs.readFile(location);
  }
  return new File([bytes as BlobPart], 'tmp.png', { type: 'image/png' });
}

/** The text of a rejected file's notice. */
export function rejectionText(t: (key: string) => string, file: File, reason: string): string {
  return `${t('File')} ${file.name} ${t('was rejected.')}\n${t('Reason:')} ${reason}`;
}

/**
 * Takes one PNG or JPEG image (chosen, dropped or pushed by the add-in) and
 * uploads it into the personal space as a form upload.
 */
export function Uploader() {
  const { t } = useTranslation();
  const [image, setImage] = useState<File | null>(null);
  const [url, setUrl] = useState<string | null>(null);
  const [uploading, setUploading] = useState(false);
  const [progress, setProgress] = useState<TransferProgress | null>(null);
  const [uploadId, setUploadId] = useState<string | null>(null);
  const [networkError, setNetworkError] = useState(false);
  const [rejected, setRejected] = useState<string | null>(null);

  const take = (file: File): void => {
    setRejected(null);
    setImage(file);
  };

  useEffect(() => {
    if (!image) {
      setUrl(null);
      return;
    }
    const objectUrl = URL.createObjectURL(image);
    setUrl(objectUrl);
    return () => URL.revokeObjectURL(objectUrl);
  }, [image]);

  useAddinLink({
    onMessage: (raw) => {
      const parsed = parseAddinMessage(raw, { shapeAnswer: true });
      if (parsed.kind !== 'picture' && parsed.kind !== 'slide') return;
      readPushedImage(raw.slice(1)).then(take, (err: unknown) => {
        logError(SCOPE, 'reading the pushed image failed', err);
        setNetworkError(true);
      });
    },
  });

  const { getRootProps, getInputProps, isDragActive } = useDropzone({
    accept: ACCEPT,
    maxSize: MAX_IMAGE_BYTES,
    multiple: false,
    onDrop: (accepted, rejections) => {
      // One file at a time: a drop of several rejects them all.
      const all: File[] = [...accepted, ...rejections.map((r) => r.file)];
      const first = all[0];
      const rejection = rejections[0];
      if (all.length > 1 && first) {
        setRejected(rejectionText(t, first, t('Too many files')));
      } else if (rejection) {
        setRejected(rejectionText(t, rejection.file, dropReason(rejection.errors[0], MAX_IMAGE_BYTES)));
      } else if (accepted[0]) {
        take(accepted[0]);
      }
    },
  });

  const upload = async (): Promise<void> => {
    if (!image) return;
    setUploading(true);
    let token: string;
    try {
      token = await invoke('get_store', { key: STORE_KEYS.token });
    } catch (err) {
      logError(SCOPE, 'reading the token failed', err);
      setUploading(false);
      return;
    }
    if (typeof token !== 'string' || token === '') {
      setUploading(false);
      message.error(t('You are not signed in, or your sign-in has expired. Please sign in again.'));
      return;
    }
    // The image stays after a failure or a cancel, so it can be sent again.
    const id = newProgressId();
    setUploadId(id);
    setProgress(null);
    const stop = pollProgress(id, setProgress);
    try {
      const bytes = new Uint8Array(await image.arrayBuffer());
      const reply = await materialService.send('POST', '/space_personal/', {
        progressId: id,
        token,
        headers: { 'Content-Type': 'multipart/form-data' },
        form: [{ name: 'data', base64: bytesToBase64(bytes), fileName: image.name, mime: 'image/*' }],
      });
      if (reply.status >= 200 && reply.status <= 299) {
        hostLog(SCOPE, 'image uploaded');
        message.success(t('Upload successfully'));
      } else {
        logError(SCOPE, 'the upload was refused', new Error(`status ${reply.status}: ${reply.body.slice(0, 200)}`));
        message.error(t('Reach the maximum number of uploads or the file is larger than 2MB'));
      }
    } catch (err) {
      if (isCancelled(err)) {
        hostLog(SCOPE, 'upload cancelled');
        message.info(t('Upload cancelled'));
      } else {
        logError(SCOPE, 'uploading the image failed', err);
        setNetworkError(true);
      }
    } finally {
      stop();
      setUploadId(null);
      setUploading(false);
    }
  };

  return (
    <Box data-page="Uploader" sx={{ px: 4, pt: 2, display: 'flex', flexDirection: 'column', gap: 2, height: '100%' }}>
      {image && url ? (
        <>
          <Box sx={{ height: 480, display: 'flex', alignItems: 'center', justifyContent: 'center' }}>
            <img
              src={url}
              alt={image.name}
              draggable={false}
              data-testid="uploader-image"
              style={{ maxWidth: '100%', maxHeight: '100%', objectFit: 'contain' }}
            />
          </Box>
          <Typography variant="h6" component="h2" sx={{ textAlign: 'center', overflowWrap: 'anywhere' }}>
            {image.name}
          </Typography>
          <Box sx={{ display: 'flex', gap: 2, justifyContent: 'center' }}>
            <Button variant="outlined" onClick={() => setImage(null)} disabled={uploading} data-testid="remove-image">
              {t('Remove current file')}
            </Button>
            <Button variant="contained" onClick={() => void upload()} disabled={uploading} data-testid="upload-image">
              {t('Upload')}
            </Button>
          </Box>
          {uploading && uploadId && (
            <Box sx={{ display: 'flex', justifyContent: 'center' }}>
              <UploadProgress progress={progress} onCancel={() => cancelTransfer(uploadId)} color="text.primary" />
            </Box>
          )}
        </>
      ) : (
        <Box
          {...getRootProps({ 'aria-label': t('Choose a local image') })}
          data-testid="image-dropzone"
          sx={{
            height: 150,
            border: `2px dashed ${isDragActive ? '#0052D9' : '#BBBBBB'}`,
            borderRadius: '5px',
            display: 'flex',
            alignItems: 'center',
            justifyContent: 'center',
            cursor: 'pointer',
            outline: 'none',
            '&:focus-visible': { borderColor: 'primary.main' },
          }}
        >
          <input {...getInputProps()} data-testid="image-input" />
          <Typography color="text.secondary">{t('Choose a local image')}</Typography>
        </Box>
      )}
      {rejected && (
        <Alert
          severity="error"
          onClose={() => setRejected(null)}
          data-testid="rejected"
          sx={{ whiteSpace: 'pre-line' }}
        >
          {rejected}
        </Alert>
      )}
      <Snackbar
        open={networkError}
        autoHideDuration={NOTICE_MS}
        onClose={() => setNetworkError(false)}
        anchorOrigin={{ vertical: 'bottom', horizontal: 'center' }}
      >
        <Alert variant="filled" severity="error" onClick={() => setNetworkError(false)}>
          {t('Network error occurred. Please try again.')}
        </Alert>
      </Snackbar>
    </Box>
  );
}
