import AddIcon from '@mui/icons-material/Add';
import Box from '@mui/material/Box';
import Typography from '@mui/material/Typography';
import { useDropzone, type FileRejection } from 'react-dropzone';
import { useTranslation } from 'react-i18next';
import { ACCEPTED_TYPES, MAX_ATTACHMENT_BYTES } from './feedbackRules';

export interface StyledDropzoneProps {
  /** Slot number, for ids. */
  slot: number;
  size: number;
  onAccepted: (file: File) => void;
  onRejected: (rejection: FileRejection) => void;
}

/**
 * An empty attachment slot: a click opens the file chooser, a file can be
 * dropped on it. It takes one PNG or JPEG file of at most 1242880 bytes; the
 * border shows green or red while a file is dragged over it.
 */
export function StyledDropzone({ slot, size, onAccepted, onRejected }: StyledDropzoneProps) {
  const { t } = useTranslation();
  const { getRootProps, getInputProps, isDragAccept, isDragReject } = useDropzone({
    accept: ACCEPTED_TYPES,
    maxSize: MAX_ATTACHMENT_BYTES,
    multiple: false,
    onDropAccepted: (files) => {
      const file = files[0];
      if (file) onAccepted(file);
    },
    onDropRejected: (rejections) => {
      const first = rejections[0];
      if (first) onRejected(first);
    },
  });
  const border = isDragAccept ? '#00A870' : isDragReject ? '#E34D59' : '#DCDCDC';
  // The file input sits beside the button, not inside it.
  return (
    <>
      <input {...getInputProps({ id: `slot-${slot}-input` })} />
      <Box
        {...getRootProps({ id: `slot-${slot}-dropzone`, role: 'button', 'aria-label': t('Upload an image') })}
        sx={{
          width: size,
          height: size,
          flex: 'none',
          boxSizing: 'border-box',
          bgcolor: '#EEEEEE',
          border: `2px solid ${border}`,
          borderRadius: '5px',
          display: 'flex',
          flexDirection: 'column',
          alignItems: 'center',
          justifyContent: 'center',
          cursor: 'pointer',
          outline: 'none',
          '&:focus-visible': { borderColor: 'primary.main' },
        }}
      >
        <AddIcon sx={{ fontSize: 20, color: 'text.secondary' }} />
        <Typography sx={{ fontSize: 11, color: 'text.secondary', textAlign: 'center', lineHeight: 1.2, mt: 0.5 }}>
          {t('Upload an image')}
        </Typography>
      </Box>
    </>
  );
}
