import DeleteIcon from '@mui/icons-material/Delete';
import Alert from '@mui/material/Alert';
import Box from '@mui/material/Box';
import Button from '@mui/material/Button';
import IconButton from '@mui/material/IconButton';
import MenuItem from '@mui/material/MenuItem';
import Select from '@mui/material/Select';
import Snackbar from '@mui/material/Snackbar';
import TextField from '@mui/material/TextField';
import Typography from '@mui/material/Typography';
import { observer } from 'mobx-react-lite';
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import {
  AddinRequestSuperseded,
  AddinRequestTimeout,
  useAddinRequest,
  type SlideAnswer,
} from '../../addin/useAddinRequest';
import { StyledBackdrop } from '../../components/material/StyledBackdrop';
import { UploadProgress } from '../../components/material/UploadProgress';
import { bytesToBase64, fs, hostLog, logError, type TransferProgress } from '../../host';
import { useSingleFlight } from '../../hooks/useSingleFlight';
import { message } from '../../notices';
import { personalSpace, type Folder } from '../../services/personalSpace';
import { cancelTransfer, isCancelled, newProgressId, pollProgress } from '../../services/transfer';
import { useProfileStore } from '../../stores';
import { estimateMb, formProblem, freeMb, payloadText, PNG_MEDIA_TYPE, SLIDE_MEDIA_TYPE } from './uploadRules';

const SCOPE = 'upload-img';
const BOX_SIZE = 0.7 * 480;
const NOTICE_MS = 1500;

type NoticeKind = 'network' | 'upload' | 'success';

const NOTICE_TEXT: Record<NoticeKind, string> = {
  network: 'Network error occurred. Please try again.',
  upload: 'Reach the maximum number of uploads or the file is larger than 2MB',
  success: 'Upload success',
};

interface Received {
  file: File;
  payload: string;
}

function UploadNotice({ kind, open, onClose }: { kind: NoticeKind; open: boolean; onClose: () => void }) {
  const { t } = useTranslation();
  return (
    <Snackbar
      open={open}
      autoHideDuration={NOTICE_MS}
      onClose={(_, reason) => {
        if (reason !== 'clickaway') onClose();
      }}
      anchorOrigin={{ vertical: 'bottom', horizontal: 'center' }}
    >
      <Alert
        variant="filled"
        severity={kind === 'success' ? 'success' : 'error'}
        onClick={onClose}
        onClose={onClose}
        data-upload-notice={kind}
      >
        {t(NOTICE_TEXT[kind])}
      </Alert>
    </Snackbar>
  );
}

async function readAsPayload(path: string, name: string, mediaType: string): Promise<Received> {
  const bytes = await fs.readFile(path);
  const file = new File([bytes as BlobPart], name, { type: mediaType });
  return { file, payload: payloadText(mediaType, bytesToBase64(bytes)) };
}

/**
 * Uploads the slide selected in the presentation program, with its picture,
 * under a name into a folder of the personal space.
 */
export const UploadImg = observer(function UploadImg() {
  const { t } = useTranslation();
  const token = useProfileStore().token;
  const [slide, setSlide] = useState<Received | null>(null);
  const [picture, setPicture] = useState<Received | null>(null);
  const [shownUrl, setShownUrl] = useState<string | null>(null);
  const [estimate, setEstimate] = useState(0);
  const [name, setName] = useState('');
  const [folder, setFolder] = useState('');
  const [folders, setFolders] = useState<Folder[]>([]);
  const [busy, setBusy] = useState(false);
  const [progress, setProgress] = useState<TransferProgress | null>(null);
  const uploadId = useRef<string | null>(null);
  const [notices, setNotices] = useState<Record<NoticeKind, boolean>>({
    network: false,
    upload: false,
    success: false,
  });
  const objectUrl = useRef<string | null>(null);

  const raise = (kind: NoticeKind): void => setNotices((n) => ({ ...n, [kind]: true }));
  const clear = (kind: NoticeKind): void => setNotices((n) => ({ ...n, [kind]: false }));

  const show = (blob: Blob | null): void => {
    if (objectUrl.current) URL.revokeObjectURL(objectUrl.current);
    objectUrl.current = blob ? URL.createObjectURL(blob) : null;
    setShownUrl(objectUrl.current);
  };
  useEffect(
    () => () => {
      if (objectUrl.current) URL.revokeObjectURL(objectUrl.current);
    },
    [],
  );

  useEffect(() => {
    if (!token) return;
    let live = true;
    personalSpace
      .createRoot()
      .catch((err: unknown) => logError(SCOPE, 'create_root failed', err))
      .then(() => personalSpace.listFolders())
      .then(
        (f) => live && setFolders(f),
        (err: unknown) => logError(SCOPE, 'listing folders failed', err),
      );
    return () => {
      live = false;
    };
  }, [token]);

  // The two paths of the answer are handled independently.
  const receive = ({ slidePath, picturePath }: SlideAnswer): void => {
    hostLog(SCOPE, 'slide received from the add-in');
    if (picturePath.endsWith('.png')) {
      readAsPayload(picturePath, 'tmp.png', PNG_MEDIA_TYPE).then(
        (p) => {
          setPicture(p);
          show(p.file);
        },
        (err: unknown) => {
          logError(SCOPE, 'reading the slide picture failed', err);
          raise('network');
        },
      );
    }
    if (slidePath.endsWith('.pptx')) {
      readAsPayload(slidePath, 'tmp.pptx', SLIDE_MEDIA_TYPE).then(
        (s) => {
          setSlide(s);
          setEstimate(estimateMb(s.payload));
        },
        (err: unknown) => {
          logError(SCOPE, 'reading the slide file failed', err);
          raise('network');
        },
      );
    }
  };

  const addin = useAddinRequest({
    onMessage: (message) => {
      // An answer that arrives after its request timed out still counts.
      if (message.kind === 'slide') receive(message);
    },
  });

  const fetchSlide = (): void => {
    addin.getSlide().then(receive, (err: unknown) => {
      if (err instanceof AddinRequestTimeout || err instanceof AddinRequestSuperseded) return;
      logError(SCOPE, 'GET_SLIDE failed', err);
    });
  };

  // From the first press until the upload settles: the storage check takes a
  // round trip before the overlay is up, and a second press then would upload twice.
  const confirming = useSingleFlight();

  const confirm = async (): Promise<void> => {
    let free: number;
    try {
      const usage = await personalSpace.usage();
      free = freeMb(usage.current, usage.max);
    } catch (err) {
      logError(SCOPE, 'storage usage failed', err);
      return;
    }
    if (free < estimate) {
      raise('upload');
      return;
    }
    const problem = formProblem({ hasSlide: slide !== null, name, folder });
    if (problem || !slide) {
      window.alert(problem);
      return;
    }
    const target = folders.find((f) => f.name === folder);
    if (!target) return;
    // The form and the slide stay as they are, so a failed or cancelled upload is retried with one click.
    const id = newProgressId();
    uploadId.current = id;
    setProgress(null);
    setBusy(true);
    const stop = pollProgress(id, setProgress);
    try {
      await personalSpace.uploadSlide(
        target.id,
        { data_ppt: slide.payload, data_img: picture?.payload ?? '', name },
        id,
      );
      hostLog(SCOPE, `uploaded a slide into folder ${target.id}`);
      raise('success');
    } catch (err) {
      if (isCancelled(err)) {
        hostLog(SCOPE, 'upload cancelled');
        message.info(t('Upload cancelled'));
      } else {
        logError(SCOPE, 'uploading the slide failed', err);
        raise('upload');
      }
    } finally {
      stop();
      uploadId.current = null;
      setBusy(false);
    }
  };

  const cancelUpload = (): void => {
    if (uploadId.current) cancelTransfer(uploadId.current);
  };

  return (
    <Box data-page="UploadImg" sx={{ height: '100%', display: 'flex', gap: 3, px: 3, pt: 1, position: 'relative' }}>
      <Box
        sx={{
          width: BOX_SIZE,
          height: BOX_SIZE,
          flexShrink: 0,
          border: '1px dashed #DCDCDC',
          borderRadius: '5px',
          position: 'relative',
          display: 'flex',
          alignItems: 'center',
          justifyContent: 'center',
          bgcolor: '#FAFBFD',
        }}
      >
        {shownUrl ? (
          <>
            <img
              src={shownUrl}
              alt="slide"
              data-testid="slide-picture"
              draggable={false}
              style={{ maxWidth: '100%', maxHeight: '100%', objectFit: 'contain' }}
            />
            <IconButton
              aria-label={t('delete image')}
              onClick={() => show(null)}
              data-testid="discard-picture"
              sx={{ position: 'absolute', top: 4, right: 4, bgcolor: 'rgba(255,255,255,0.8)' }}
            >
              <DeleteIcon fontSize="small" />
            </IconButton>
          </>
        ) : (
          <Box sx={{ textAlign: 'center', px: 3 }}>
            <Button variant="contained" onClick={fetchSlide} data-testid="fetch-slide">
              上传幻灯片
            </Button>
            <Typography sx={{ mt: 1.5, fontSize: 13, color: 'text.secondary' }}>
              双击选中需要上传的幻灯片，再点击上方按钮进行预览
            </Typography>
            <UploadNotice kind="network" open={notices.network} onClose={() => clear('network')} />
          </Box>
        )}
      </Box>
      <Box sx={{ flex: 1, display: 'flex', flexDirection: 'column', gap: 1.5, pt: 2 }}>
        <Typography sx={{ fontSize: 14 }}>请命名该页幻灯片</Typography>
        <TextField
          size="small"
          value={name}
          placeholder="如：上皮细胞"
          onChange={(e) => setName(e.target.value)}
          slotProps={{ htmlInput: { 'data-testid': 'slide-name', style: { userSelect: 'text' } } }}
        />
        <Typography id="upload-folder-label" sx={{ fontSize: 14 }}>
          请选择上传文件夹
        </Typography>
        <Select
          labelId="upload-folder-label"
          size="small"
          value={folder}
          displayEmpty
          onChange={(e) => setFolder(String(e.target.value))}
          inputProps={{ 'data-testid': 'folder-choice' }}
        >
          <MenuItem value="">请选择</MenuItem>
          {folders.map((f) => (
            <MenuItem key={f.id} value={f.name}>
              {f.name}
            </MenuItem>
          ))}
        </Select>
        <Button
          variant="contained"
          onClick={() => void confirming.run(confirm)}
          disabled={confirming.busy}
          data-testid="upload-confirm"
          sx={{ mt: 1 }}
        >
          确认
        </Button>
      </Box>
      <StyledBackdrop open={busy}>
        <Typography>上传中...</Typography>
        <UploadProgress progress={progress} onCancel={cancelUpload} />
      </StyledBackdrop>
      <UploadNotice kind="upload" open={notices.upload} onClose={() => clear('upload')} />
      <UploadNotice kind="success" open={notices.success} onClose={() => clear('success')} />
    </Box>
  );
});
