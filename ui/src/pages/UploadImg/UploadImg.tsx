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
import { useTranslation } from 'react-i18next';
import { StyledBackdrop } from '../../components/material/StyledBackdrop';
import { UploadProgress } from '../../components/material/UploadProgress';
import { useUploadImg, type NoticeKind } from './useUploadImg';

const BOX_SIZE = 0.7 * 480;
const NOTICE_MS = 1500;

const NOTICE_TEXT: Record<NoticeKind, string> = {
  network: 'Network error occurred. Please try again.',
  upload: 'Reach the maximum number of uploads or the file is larger than 2MB',
  success: 'Upload success',
};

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

/**
 * Uploads the slide selected in the presentation program, with its picture,
 * under a name into a folder of the personal space. The work is done by
 * `useUploadImg`; this component draws it.
 */
export const UploadImg = observer(function UploadImg() {
  const { t } = useTranslation();
  const {
    shownUrl,
    discardPicture,
    name,
    setName,
    folder,
    setFolder,
    folders,
    busy,
    progress,
    notices,
    clear,
    fetchSlide,
    confirm,
    confirming,
    cancelUpload,
  } = useUploadImg();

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
              alt={t('Slide preview')}
              data-testid="slide-picture"
              draggable={false}
              style={{ maxWidth: '100%', maxHeight: '100%', objectFit: 'contain' }}
            />
            <IconButton
              aria-label={t('delete image')}
              onClick={discardPicture}
              data-testid="discard-picture"
              sx={{ position: 'absolute', top: 4, right: 4, bgcolor: 'rgba(255,255,255,0.8)' }}
            >
              <DeleteIcon fontSize="small" />
            </IconButton>
          </>
        ) : (
          <Box sx={{ textAlign: 'center', px: 3 }}>
            <Button variant="contained" onClick={fetchSlide} data-testid="fetch-slide">
              {t('上传幻灯片')}
            </Button>
            <Typography sx={{ mt: 1.5, fontSize: 13, color: 'text.secondary' }}>
              {t('双击选中需要上传的幻灯片，再点击上方按钮进行预览')}
            </Typography>
          </Box>
        )}
      </Box>
      <Box sx={{ flex: 1, display: 'flex', flexDirection: 'column', gap: 1.5, pt: 2 }}>
        <Typography sx={{ fontSize: 14 }}>{t('请命名该页幻灯片')}</Typography>
        <TextField
          size="small"
          value={name}
          placeholder={t('如：上皮细胞')}
          onChange={(e) => setName(e.target.value)}
          slotProps={{ htmlInput: { 'data-testid': 'slide-name', style: { userSelect: 'text' } } }}
        />
        <Typography id="upload-folder-label" sx={{ fontSize: 14 }}>
          {t('请选择上传文件夹')}
        </Typography>
        <Select
          labelId="upload-folder-label"
          size="small"
          value={folder}
          displayEmpty
          onChange={(e) => setFolder(String(e.target.value))}
          inputProps={{ 'data-testid': 'folder-choice' }}
        >
          <MenuItem value="">{t('请选择')}</MenuItem>
          {folders.map((f) => (
            <MenuItem key={f.id} value={f.name}>
              {f.name}
            </MenuItem>
          ))}
        </Select>
        <Button
          variant="contained"
          onClick={() => void confirm()}
          disabled={confirming}
          data-testid="upload-confirm"
          sx={{ mt: 1 }}
        >
          {t('确认')}
        </Button>
      </Box>
      <StyledBackdrop open={busy}>
        <Typography>{t('上传中...')}</Typography>
        <UploadProgress progress={progress} onCancel={cancelUpload} />
      </StyledBackdrop>
      <UploadNotice kind="network" open={notices.network} onClose={() => clear('network')} />
      <UploadNotice kind="upload" open={notices.upload} onClose={() => clear('upload')} />
      <UploadNotice kind="success" open={notices.success} onClose={() => clear('success')} />
    </Box>
  );
});
