// Smart erase: load a picture (a file, or the shape selected in the
// presentation), paint over what should go, and let the account service's AI
// eraser fill it in; repeat on the result, save it, and have the add-in put
// the saved file on the slide.

import Backdrop from '@mui/material/Backdrop';
import Box from '@mui/material/Box';
import Button from '@mui/material/Button';
import CircularProgress from '@mui/material/CircularProgress';
import Divider from '@mui/material/Divider';
import IconButton from '@mui/material/IconButton';
import Slider from '@mui/material/Slider';
import Tooltip from '@mui/material/Tooltip';
import Typography from '@mui/material/Typography';
import Delete from '@mui/icons-material/Delete';
import Mouse from '@mui/icons-material/Mouse';
import Redo from '@mui/icons-material/Redo';
import SentimentDissatisfied from '@mui/icons-material/SentimentDissatisfied';
import SentimentSatisfiedAlt from '@mui/icons-material/SentimentSatisfiedAlt';
import SwapVert from '@mui/icons-material/SwapVert';
import Undo from '@mui/icons-material/Undo';
import { useCallback, useEffect, useReducer, useRef, useState, type ReactNode } from 'react';
import type { FileRejection } from 'react-dropzone';
import { useTranslation } from 'react-i18next';
import { useAddinRequest } from '../../addin/useAddinRequest';
import { PAGE_GREETING, toAddinMessage } from '../../addin/wire';
import { base64ToBytes, dialog, fs, hostLog, logError } from '../../host';
import { useSingleRun } from '../../hooks/useSingleRun';
import { failureText } from '../../services';
import { useProfileStore } from '../../stores';
import { PRIMARY_MAIN, TEXT_SECONDARY } from '../../utils/constants';
import { EraseCanvas, type EraseCanvasHandle } from './EraseCanvas';
import { NETWORK_ERROR, requestErase } from './eraseApi';
import { CLOSED_NOTICE, EraseNotice, NOTICE_MS, REJECTED_NOTICE_MS, type NoticeState } from './EraseNotice';
import { CANVAS_SIDE, canvasSizeFor, START_CANVAS, type Size } from './geometry';
import { decodePicture, readPictureFile, type DecodedPicture } from './picture';
import { PictureDrop } from './PictureDrop';
import { base64Part, nameStem, pictureDataUrl, SHAPE_FILE_NAME, START_STEM } from './pictureText';
import { BRUSH, NO_STROKES, strokesReducer, type Stroke } from './strokes';

const LOG_SCOPE = 'smart-erase';
const SAVE_TITLE = 'Save Image';
const SAVE_FILTERS = [{ name: 'JPEG', extensions: ['jpg'] }];

/** The loaded picture and everything derived from it. */
interface PictureState {
  /** Data URLs: the loaded picture, then each erase result; the last is the current picture. */
  history: string[];
  decoded: DecodedPicture;
  size: Size;
  /** Changes with every newly loaded picture (not with erase results). */
  session: number;
}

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

export function SmartErase() {
  const { t } = useTranslation();
  const store = useProfileStore();
  const [picture, setPicture] = useState<PictureState | null>(null);
  const [stem, setStem] = useState(START_STEM);
  const [loading, setLoading] = useState(false);
  const [busy, setBusy] = useState(false);
  const [notice, setNotice] = useState<NoticeState>(CLOSED_NOTICE);
  const [radius, setRadius] = useState<number>(BRUSH.start);
  const [satisfied, setSatisfied] = useState(true);
  const [strokeState, dispatch] = useReducer(strokesReducer, NO_STROKES);
  const canvas = useRef<EraseCanvasHandle>(null);
  const session = useRef(0);
  const busyRef = useRef(false);
  const [, runSave] = useSingleRun();

  const show = useCallback((severity: NoticeState['severity'], text: string, durationMs = NOTICE_MS) => {
    setNotice((n) => ({ text, severity, durationMs, open: true, serial: n.serial + 1 }));
  }, []);

  const rejectFile = useCallback(
    (name: string, reason: string) =>
      show('error', `${t('File')} ${name} ${t('was rejected.')}\n${t('Reason:')} ${reason}`, REJECTED_NOTICE_MS),
    [show, t],
  );

  const loadFile = useCallback(
    async (file: File) => {
      setLoading(true);
      const mine = ++session.current;
      try {
        const dataUrl = await readPictureFile(file);
        const decoded = await decodePicture(dataUrl);
        if (mine !== session.current) return;
        setStem(nameStem(file.name));
        setPicture({ history: [dataUrl], decoded, size: canvasSizeFor(decoded.width, decoded.height), session: mine });
        dispatch({ type: 'reset' });
      } catch (err) {
        logError(LOG_SCOPE, `cannot load ${file.name}`, err);
        if (mine === session.current) rejectFile(file.name, failureText(err));
      } finally {
        if (mine === session.current) setLoading(false);
      }
    },
    [rejectFile],
  );

  const loadShapeFile = useCallback(
    async (path: string) => {
      let bytes: Uint8Array;
      try {
        bytes = await fs.readFile(path);
      } catch (err) {
        console.error(`[${LOG_SCOPE}] cannot read ${path}`, err);
        hostLog(LOG_SCOPE, failureText(err));
        return;
      }
      await loadFile(new File([bytes as BlobPart], SHAPE_FILE_NAME, { type: 'image/png' }));
    },
    [loadFile],
  );

  // Every "0..." message is a shape picture, asked for or not.
  const addin = useAddinRequest({
    onMessage: (message, raw) => {
      if (message.kind === 'picture' || message.kind === 'slide') void loadShapeFile(raw.slice(1));
    },
  });
  const { send, getShape } = addin;

  // The page greets the add-in again whenever it redraws (queued while closed).
  useEffect(() => {
    send(PAGE_GREETING);
  });

  const takeShape = useCallback(async () => {
    let path: string;
    try {
      path = await getShape();
    } catch (err) {
      // A time-out has shown its notice already; a superseded request needs none.
      console.warn(`[${LOG_SCOPE}] no shape picture`, err);
      return;
    }
    await loadShapeFile(path);
  }, [getShape, loadShapeFile]);

  const removePicture = useCallback(() => {
    session.current++;
    setPicture(null);
    setLoading(false);
    setStem(START_STEM);
    dispatch({ type: 'reset' });
  }, []);

  const erase = useCallback(async () => {
    const current = picture?.history[picture.history.length - 1];
    const view = canvas.current;
    if (!picture || !current || !view || busyRef.current) return;
    let mask: string;
    try {
      mask = view.exportMask();
    } catch (err) {
      logError(LOG_SCOPE, 'cannot export the mask', err);
      return;
    }
    const mine = picture.session;
    busyRef.current = true;
    setBusy(true);
    try {
      let reply;
      try {
        reply = await requestErase(base64Part(current), base64Part(mask), store.token);
      } catch (err) {
        logError(LOG_SCOPE, 'erase request failed', err);
        show('error', t(NETWORK_ERROR));
        return;
      }
      // A picture loaded while the request ran is not touched by its reply.
      if (mine !== session.current) return;
      dispatch({ type: 'clear' });
      if (!reply.ok) {
        show('error', reply.key !== undefined ? t(reply.key) : reply.text);
        return;
      }
      const result = pictureDataUrl(reply.image);
      let decoded: DecodedPicture;
      try {
        decoded = await decodePicture(result);
      } catch (err) {
        logError(LOG_SCOPE, 'the erase result is not a picture', err);
        show('error', t(NETWORK_ERROR));
        return;
      }
      if (mine !== session.current) return;
      setPicture((p) =>
        p && p.session === mine
          ? { ...p, history: [...p.history, result], decoded, size: canvasSizeFor(decoded.width, decoded.height) }
          : p,
      );
      show('success', t('Image has been erased successfully.'));
    } finally {
      busyRef.current = false;
      setBusy(false);
    }
  }, [picture, show, store, t]);

  const saveBytes = useCallback(
    async (bytes: Uint8Array) => {
      try {
        const path = await dialog.save({ title: SAVE_TITLE, defaultPath: stem, filters: SAVE_FILTERS });
        if (!path) return;
        await fs.writeFile(path, bytes);
        show('success', t('图片已保存在: ') + path);
        send(toAddinMessage.insertImageFile(path));
      } catch (err) {
        logError(LOG_SCOPE, 'cannot save the image', err);
        show('error', t('The image could not be saved.'));
      }
    },
    [send, show, stem, t],
  );

  const saveOriginal = useCallback(() => {
    const current = picture?.history[picture.history.length - 1];
    if (!current) {
      show('error', t('Please upload an image first.'));
      return;
    }
    void runSave(() => saveBytes(base64ToBytes(base64Part(current))));
  }, [picture, runSave, saveBytes, show, t]);

  const saveSmall = useCallback(() => {
    const view = canvas.current;
    if (!picture || !view) {
      show('error', t('Please upload an image first.'));
      return;
    }
    void runSave(async () => {
      let copy: string;
      try {
        copy = view.exportSmallCopy();
      } catch (err) {
        logError(LOG_SCOPE, 'cannot encode the small copy', err);
        show('error', t('The image could not be saved.'));
        return;
      }
      await saveBytes(base64ToBytes(base64Part(copy)));
    });
  }, [picture, runSave, saveBytes, show, t]);

  const addStroke = useCallback((stroke: Stroke) => dispatch({ type: 'add', stroke }), []);
  const undo = useCallback(() => dispatch({ type: 'undo' }), []);
  const redo = useCallback(() => dispatch({ type: 'redo' }), []);

  // Ctrl+Z undoes, Ctrl+Shift+Z (or Ctrl+Y) redoes, while a picture is open.
  const hasPicture = picture !== null;
  useEffect(() => {
    if (!hasPicture) return;
    const onKey = (e: KeyboardEvent): void => {
      if (!(e.ctrlKey || e.metaKey) || e.altKey || busyRef.current) return;
      const key = e.key.toLowerCase();
      if (key === 'z') {
        e.preventDefault();
        dispatch({ type: e.shiftKey ? 'redo' : 'undo' });
      } else if (key === 'y') {
        e.preventDefault();
        dispatch({ type: 'redo' });
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [hasPicture]);

  const onRejected = useCallback(
    (rejection: FileRejection) => rejectFile(rejection.file.name, rejection.errors.map((e) => e.message).join('; ')),
    [rejectFile],
  );

  const size = picture?.size ?? START_CANVAS;
  return (
    <Box
      data-page="SmartErase"
      data-history={picture?.history.length ?? 0}
      data-busy={busy ? '1' : '0'}
      sx={{ height: '100%', px: 2, display: 'flex', flexDirection: 'column', bgcolor: '#fff' }}
    >
      <Typography variant="body2" sx={{ color: TEXT_SECONDARY, py: 0.5 }}>
        请上传你想擦除内容的图片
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
                picture={picture.decoded}
                size={size}
                strokes={strokeState.strokes}
                radius={radius}
                disabled={busy}
                onStroke={addStroke}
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
            <CircularProgress aria-label="loading" />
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
          <Box sx={{ display: 'flex', gap: 1 }}>
            <Button id="erase-mode-brush" variant="contained" size="small" sx={{ flex: 1 }}>
              {t('笔刷模式')}
            </Button>
            <Tooltip title={t('全力开发中...')}>
              <Button id="erase-mode-lasso" variant="outlined" size="small" sx={{ flex: 1 }}>
                {t('套索模式')}
              </Button>
            </Tooltip>
          </Box>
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
                <IconButton
                  id="erase-undo"
                  aria-label={t('Undo')}
                  onClick={undo}
                  disabled={strokeState.strokes.length === 0}
                >
                  <Undo />
                </IconButton>
              </span>
            </Tooltip>
            <Tooltip title={t('Redo')}>
              <span>
                <IconButton
                  id="erase-redo"
                  aria-label={t('Redo')}
                  onClick={redo}
                  disabled={strokeState.undone.length === 0}
                >
                  <Redo />
                </IconButton>
              </span>
            </Tooltip>
            <Button id="erase-run" variant="contained" sx={{ flex: 1 }} onClick={() => void erase()}>
              {t('擦除')}
            </Button>
          </Box>
          <Divider />
          <Button id="erase-save-original" variant="outlined" onClick={saveOriginal}>
            {t('下载原图')}
          </Button>
          <Button id="erase-save-small" variant="outlined" onClick={saveSmall}>
            {t('普通下载')}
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
      <EraseNotice notice={notice} onClose={() => setNotice((n) => ({ ...n, open: false }))} />
      <Backdrop open={busy} sx={{ zIndex: (theme) => theme.zIndex.modal + 1, color: '#fff' }}>
        <CircularProgress color="inherit" aria-label="busy" />
      </Backdrop>
    </Box>
  );
}
