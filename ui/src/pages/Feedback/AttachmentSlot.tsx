import DeleteIcon from '@mui/icons-material/Delete';
import Box from '@mui/material/Box';
import IconButton from '@mui/material/IconButton';
import Tooltip from '@mui/material/Tooltip';
import { useTranslation } from 'react-i18next';
import type { FileRejection } from 'react-dropzone';
import type { SlotImage } from './feedbackRules';
import { StyledDropzone } from './StyledDropzone';

/** Tooltip of the delete button: the first slot says "delete image", the others "remove" (fixed texts). */
export function deleteTooltip(slot: number): string {
  return slot === 0 ? 'delete image' : 'remove';
}

export interface AttachmentSlotProps {
  slot: number;
  size: number;
  image: SlotImage | null;
  onAccepted: (file: File) => void;
  onRejected: (rejection: FileRejection) => void;
  onDelete: () => void;
}

/** One attachment slot: an upload box while empty, else the picture with a delete button on hover. */
export function AttachmentSlot({ slot, size, image, onAccepted, onRejected, onDelete }: AttachmentSlotProps) {
  const { t } = useTranslation();
  if (!image) return <StyledDropzone slot={slot} size={size} onAccepted={onAccepted} onRejected={onRejected} />;
  return (
    <Box
      id={`slot-${slot}-image`}
      data-file-name={image.FileName}
      sx={{
        width: size,
        height: size,
        flex: 'none',
        position: 'relative',
        borderRadius: '5px',
        overflow: 'hidden',
        border: '1px solid #DCDCDC',
        '& .slot-delete': { opacity: 0 },
        '&:hover .slot-delete, & .slot-delete:focus-visible': { opacity: 1 },
      }}
    >
      <Box
        component="img"
        src={`data:${image.mime};base64,${image.Content}`}
        alt={image.FileName}
        draggable={false}
        sx={{ width: '100%', height: '100%', objectFit: 'cover', display: 'block' }}
      />
      <Tooltip title={t(deleteTooltip(slot))}>
        <IconButton
          className="slot-delete"
          id={`slot-${slot}-delete`}
          aria-label={t(deleteTooltip(slot))}
          size="small"
          onClick={onDelete}
          sx={{
            position: 'absolute',
            top: 2,
            right: 2,
            bgcolor: 'rgba(0,0,0,0.45)',
            color: '#fff',
            '&:hover': { bgcolor: 'rgba(0,0,0,0.6)' },
          }}
        >
          <DeleteIcon sx={{ fontSize: 16 }} />
        </IconButton>
      </Tooltip>
    </Box>
  );
}
