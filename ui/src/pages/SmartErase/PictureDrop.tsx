// The empty state of the picture area: a drop zone (click to pick, or drop
// one PNG/JPEG of at most 15 MB) and the button that takes the shape
// selected in the presentation instead.

import Box from '@mui/material/Box';
import Button from '@mui/material/Button';
import Typography from '@mui/material/Typography';
import CloudUploadOutlined from '@mui/icons-material/CloudUploadOutlined';
import { useDropzone, type FileRejection } from 'react-dropzone';
import { useTranslation } from 'react-i18next';
import { PRIMARY_MAIN, TEXT_SECONDARY } from '../../utils/constants';

export const MAX_PICTURE_BYTES = 15 * 1024 * 1024;
const ACCEPT = { 'image/png': ['.png'], 'image/jpeg': ['.jpg', '.jpeg'] };

export interface PictureDropProps {
  busy: boolean;
  onFile: (file: File) => void;
  onRejected: (rejection: FileRejection) => void;
  onUseShape: () => void;
}

export function PictureDrop({ busy, onFile, onRejected, onUseShape }: PictureDropProps) {
  const { t } = useTranslation();
  const { getRootProps, getInputProps, isDragActive } = useDropzone({
    accept: ACCEPT,
    maxSize: MAX_PICTURE_BYTES,
    multiple: false,
    maxFiles: 1,
    disabled: busy,
    onDropAccepted: (files) => {
      const file = files[0];
      if (file) onFile(file);
    },
    onDropRejected: (rejections) => {
      const first = rejections[0];
      if (first) onRejected(first);
    },
  });

  return (
    <Box sx={{ display: 'flex', flexDirection: 'column', alignItems: 'center', gap: 1.5, width: '100%', px: 4 }}>
      <Box
        {...getRootProps()}
        id="erase-drop"
        sx={{
          width: '100%',
          py: 5,
          border: '2px dashed',
          borderColor: isDragActive ? PRIMARY_MAIN : 'grey.400',
          borderRadius: 2,
          bgcolor: isDragActive ? 'action.hover' : 'background.paper',
          display: 'flex',
          flexDirection: 'column',
          alignItems: 'center',
          gap: 1,
          cursor: 'pointer',
          outline: 'none',
          '&:focus-visible': { borderColor: PRIMARY_MAIN },
        }}
      >
        <input {...getInputProps({ 'aria-label': t('Choose a local image') })} id="erase-file-input" />
        <CloudUploadOutlined sx={{ fontSize: 48, color: PRIMARY_MAIN }} />
        <Typography sx={{ fontWeight: 500 }}>{t('Choose a local image')}</Typography>
        <Typography variant="body2" sx={{ color: TEXT_SECONDARY }}>
          {t('请上传PNG文件，大小在15M以内')}
        </Typography>
      </Box>
      <Typography variant="body2" sx={{ color: TEXT_SECONDARY }}>
        {t('或者')}
      </Typography>
      <Button id="erase-use-shape" variant="outlined" disabled={busy} onClick={onUseShape}>
        {t('Use Selected Shape')}
      </Button>
      <Typography variant="body2" sx={{ color: TEXT_SECONDARY }}>
        {t('选中页面内想要擦除内容的图片')}
      </Typography>
    </Box>
  );
}
