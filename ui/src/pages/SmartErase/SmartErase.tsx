// Smart erase: load a picture (a file, or the shape selected in the
// presentation), paint over what should go, and let the account service's AI
// eraser fill it in; repeat on the result, save it, and have the add-in put
// the saved file on the slide. The work is done by `useSmartErase`; this file
// draws it.

import Backdrop from '@mui/material/Backdrop';
import Box from '@mui/material/Box';
import Button from '@mui/material/Button';
import CircularProgress from '@mui/material/CircularProgress';
import Dialog from '@mui/material/Dialog';
import DialogActions from '@mui/material/DialogActions';
import DialogContent from '@mui/material/DialogContent';
import DialogContentText from '@mui/material/DialogContentText';
import DialogTitle from '@mui/material/DialogTitle';
import Divider from '@mui/material/Divider';
import IconButton from '@mui/material/IconButton';
import Slider from '@mui/material/Slider';
import Tooltip from '@mui/material/Tooltip';
import ToggleButton from '@mui/material/ToggleButton';
import ToggleButtonGroup from '@mui/material/ToggleButtonGroup';
import Typography from '@mui/material/Typography';
import Compare from '@mui/icons-material/Compare';
import Delete from '@mui/icons-material/Delete';
import Mouse from '@mui/icons-material/Mouse';
import Redo from '@mui/icons-material/Redo';
import SentimentDissatisfied from '@mui/icons-material/SentimentDissatisfied';
import SentimentSatisfiedAlt from '@mui/icons-material/SentimentSatisfiedAlt';
import SwapVert from '@mui/icons-material/SwapVert';
import Undo from '@mui/icons-material/Undo';
import type { ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { PRIMARY_MAIN, TEXT_SECONDARY } from '../../utils/constants';
import { EraseCanvas } from './EraseCanvas';
import { EraseNotice } from './EraseNotice';
import { CANVAS_SIDE, START_CANVAS } from './geometry';
import { PictureDrop } from './PictureDrop';
import { BRUSH, MARK_MODES, type MarkMode } from './strokes';
import { useSmartErase } from './useSmartErase';

function Panel({ title, children }: { title: string; children: ReactNode }) {
  return (
    <Box sx={{ border: 1, borderColor: 'grey.300', borderRadius: 1, p: 1.25 }}>
      <Typography variant="subtitle2" sx={{ mb: 0.5 }}>
        {title}
      </Typography>
      {children}
    </Box>
  );
}

function Hint({ icon, text }: { icon: ReactNode; text: string }) {
  return (
    <Box sx={{ display: 'flex', alignItems: 'center', gap: 1, color: TEXT_SECONDARY }}>
      {icon}
      <Typography variant="body2">{text}</Typography>
    </Box>
  );
}

/** The mode buttons' labels (string-table keys). */
const MODE_LABELS: Record<MarkMode, string> = {
  brush: '笔刷模式',
  rect: 'Rectangle mode',
  lasso: '套索模式',
};

export function SmartErase() {
  const { t } = useTranslation();
  const {
    picture,
    loading,
    busy,
    notice,
    closeNotice,
    radius,
    setRadius,
    satisfied,
    setSatisfied,
    marks,
    canUndo,
    canRedo,
    mode,
    setMode,
    comparing,
    setComparing,
    canvas,
    shapeWaiting,
    openWaitingShape,
    keepPicture,
    loadFile,
    takeShape,
    removePicture,
    erase,
    saveOriginal,
    saveSmall,
    saveLossless,
    addMark,
    undo,
    redo,
    onRejected,
  } = useSmartErase();
  const size = picture?.current.size ?? START_CANVAS;
  return (
    <Box
      data-page="SmartErase"
      data-history={picture ? picture.current.depth + 1 : 0}
      data-busy={busy ? '1' : '0'}
      sx={{ height: '100%', px: 2, display: 'flex', flexDirection: 'column', bgcolor: '#fff' }}
    >
      <Typography variant="body2" sx={{ color: TEXT_SECONDARY, py: 0.5 }}>
        {t('请上传你想擦除内容的图片')}
      </Typography>
      <Box sx={{ display: 'flex', gap: 2 }}>
        <Box
          id="erase-area"
          sx={{
            width: CANVAS_SIDE,
            height: CANVAS_SIDE,
            flex: 'none',
            position: 'relative',
            bgcolor: 'grey.100',
            borderRadius: 1,
            overflow: 'hidden',
            display: 'flex',
            alignItems: 'center',
            justifyContent: 'center',
          }}
        >
          {picture ? (
            <>
              <EraseCanvas
                key={picture.session}
                ref={canvas}
                picture={picture.current.decoded}
                size={size}
                marks={marks}
                mode={mode}
                radius={radius}
                compare={comparing ? picture.original.decoded : null}
                disabled={busy}
                onMark={addMark}
              />
              <Tooltip title={t('Remove image')}>
                <IconButton
                  id="erase-remove"
                  aria-label={t('Remove image')}
                  onClick={removePicture}
                  disabled={busy}
                  sx={{ position: 'absolute', left: 8, bottom: 8, bgcolor: 'rgba(255,255,255,0.85)' }}
                >
                  <Delete />
                </IconButton>
              </Tooltip>
            </>
          ) : loading ? (
            <CircularProgress aria-label={t('Loading...')} />
          ) : (
            <PictureDrop
              busy={busy}
              onFile={(f) => void loadFile(f)}
              onRejected={onRejected}
              onUseShape={() => void takeShape()}
            />
          )}
        </Box>

        <Box sx={{ flex: 1, minWidth: 0, display: 'flex', flexDirection: 'column', gap: 1.25 }}>
          <ToggleButtonGroup
            exclusive
            size="small"
            color="primary"
            value={mode}
            aria-label={t('Marking mode')}
            onChange={(_e, next: MarkMode | null) => {
              if (next) setMode(next);
            }}
            sx={{ display: 'flex' }}
          >
            {MARK_MODES.map((m) => (
              <ToggleButton key={m} id={`erase-mode-${m}`} value={m} sx={{ flex: 1, px: 0.5, lineHeight: 1.2 }}>
                {t(MODE_LABELS[m])}
              </ToggleButton>
            ))}
          </ToggleButtonGroup>
          <Panel title={t('鼠标')}>
            <Hint icon={<Mouse fontSize="small" />} text={t('选中区域')} />
            <Hint icon={<SwapVert fontSize="small" />} text={t('放大/按住移动')} />
          </Panel>
          <Panel title={t('笔刷')}>
            <Slider
              id="erase-brush"
              aria-label={t('笔刷')}
              value={radius}
              min={BRUSH.min}
              max={BRUSH.max}
              step={BRUSH.step}
              valueLabelDisplay="auto"
              onChange={(_e, v) => setRadius(v as number)}
              sx={{ mx: 1, width: 'calc(100% - 16px)' }}
            />
          </Panel>
          <Box sx={{ display: 'flex', gap: 1, alignItems: 'center' }}>
            <Tooltip title={t('Undo')}>
              <span>
                <IconButton id="erase-undo" aria-label={t('Undo')} onClick={undo} disabled={!canUndo || busy}>
                  <Undo />
                </IconButton>
              </span>
            </Tooltip>
            <Tooltip title={t('Redo')}>
              <span>
                <IconButton id="erase-redo" aria-label={t('Redo')} onClick={redo} disabled={!canRedo || busy}>
                  <Redo />
                </IconButton>
              </span>
            </Tooltip>
            <Button id="erase-run" variant="contained" sx={{ flex: 1 }} onClick={() => void erase()}>
              {t('擦除')}
            </Button>
          </Box>
          <Tooltip title={t('Show the original in place of the result (or hold C)')}>
            <span>
              <ToggleButton
                id="erase-compare"
                value="compare"
                size="small"
                color="primary"
                selected={comparing}
                disabled={!picture || busy}
                onChange={() => setComparing(!comparing)}
                sx={{ width: '100%', gap: 1, py: 0.25 }}
              >
                <Compare fontSize="small" />
                {t('Compare with the original')}
              </ToggleButton>
            </span>
          </Tooltip>
          <Divider />
          <Button id="erase-save-original" variant="outlined" size="small" onClick={saveOriginal}>
            {t('下载原图')}
          </Button>
          <Button id="erase-save-small" variant="outlined" size="small" onClick={saveSmall}>
            {t('普通下载')}
          </Button>
          <Button id="erase-save-png" variant="outlined" size="small" onClick={saveLossless}>
            {t('Save as lossless PNG')}
          </Button>
          <Box sx={{ display: 'flex', alignItems: 'center', gap: 0.5 }}>
            <Typography variant="body2" sx={{ flex: 1 }}>
              {t('您是否满意该结果')}
            </Typography>
            <IconButton
              aria-label={t('Satisfied')}
              aria-pressed={satisfied}
              onClick={() => setSatisfied(true)}
              sx={{ color: satisfied ? PRIMARY_MAIN : TEXT_SECONDARY }}
            >
              <SentimentSatisfiedAlt />
            </IconButton>
            <IconButton
              aria-label={t('Not satisfied')}
              aria-pressed={!satisfied}
              onClick={() => setSatisfied(false)}
              sx={{ color: satisfied ? TEXT_SECONDARY : PRIMARY_MAIN }}
            >
              <SentimentDissatisfied />
            </IconButton>
          </Box>
        </Box>
      </Box>
      <EraseNotice notice={notice} onClose={closeNotice} />
      <Dialog open={shapeWaiting} onClose={keepPicture} aria-labelledby="erase-waiting-title">
        <DialogTitle id="erase-waiting-title">{t('A picture from the slide arrived during the erase.')}</DialogTitle>
        <DialogContent>
          <DialogContentText>{t('Open it in place of the current picture and its results?')}</DialogContentText>
        </DialogContent>
        <DialogActions>
          <Button id="erase-keep-picture" onClick={keepPicture}>
            {t('Keep the current picture')}
          </Button>
          <Button id="erase-open-waiting" variant="contained" onClick={openWaitingShape}>
            {t('Open the new picture')}
          </Button>
        </DialogActions>
      </Dialog>
      <Backdrop open={busy} sx={{ zIndex: (theme) => theme.zIndex.modal + 1, color: '#fff' }}>
        <CircularProgress color="inherit" aria-label={t('Working...')} />
      </Backdrop>
    </Box>
  );
}
