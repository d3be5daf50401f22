// The smart-erase page's controller: the loaded picture and its history, the
// strokes, the erase request, saving, and the add-in's shape pictures. The
// page component only draws what this hook holds.

import { useCallback, useEffect, useReducer, useRef, useState } from 'react';
import type { FileRejection } from 'react-dropzone';
import { useTranslation } from 'react-i18next';
import { useAddinRequest } from '../../addin/useAddinRequest';
import { PAGE_GREETING, toAddinMessage } from '../../addin/wire';
import { base64ToBytes, dialog, fs, hostLog, logError } from '../../host';
import { useSingleRun } from '../../hooks/useSingleRun';
import { failureText } from '../../services';
import { useProfileStore } from '../../stores';
import type { EraseCanvasHandle } from './EraseCanvas';
import { NETWORK_ERROR, requestErase } from './eraseApi';
import { CLOSED_NOTICE, NOTICE_MS, REJECTED_NOTICE_MS, type NoticeState } from './EraseNotice';
import { canvasSizeFor, type Size } from './geometry';
import { decodePicture, readPictureFile, type DecodedPicture } from './picture';
import { base64Part, nameStem, pictureDataUrl, SHAPE_FILE_NAME, START_STEM } from './pictureText';
import { BRUSH, NO_STROKES, strokesReducer, type Stroke } from './strokes';

export const LOG_SCOPE = 'smart-erase';
const SAVE_TITLE = 'Save Image';
const SAVE_FILTERS = [{ name: 'JPEG', extensions: ['jpg'] }];

/** The loaded picture and everything derived from it. */
export interface PictureState {
  /** Data URLs: the loaded picture, then each erase result; the last is the current picture. */
  history: string[];
  decoded: DecodedPicture;
  size: Size;
  /** Changes with every newly loaded picture (not with erase results). */
  session: number;
}

export function useSmartErase() {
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

  // A picture from the slide that came while an erase ran: it waits for the
  // erase to settle, and the user chooses between it and the result.
  const [waitingShape, setWaitingShape] = useState<string | null>(null);

  // Every "0..." message is a shape picture, asked for or not.
  const addin = useAddinRequest({
    onMessage: (message, raw) => {
      if (message.kind !== 'picture' && message.kind !== 'slide') return;
      const path = raw.slice(1);
      if (busyRef.current) {
        hostLog(LOG_SCOPE, 'a picture from the slide waits for the erase under way');
        setWaitingShape(path);
        return;
      }
      void loadShapeFile(path);
    },
  });

  const openWaitingShape = useCallback(() => {
    const path = waitingShape;
    setWaitingShape(null);
    if (path) void loadShapeFile(path);
  }, [loadShapeFile, waitingShape]);
  const keepPicture = useCallback(() => setWaitingShape(null), []);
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

  return {
    picture,
    loading,
    busy,
    notice,
    closeNotice: useCallback(() => setNotice((n) => ({ ...n, open: false })), []),
    radius,
    setRadius,
    satisfied,
    setSatisfied,
    strokes: strokeState,
    canvas,
    /** A picture from the slide is waiting for the user's choice (asked once no erase runs). */
    shapeWaiting: waitingShape !== null && !busy,
    openWaitingShape,
    keepPicture,
    loadFile,
    takeShape,
    removePicture,
    erase,
    saveOriginal,
    saveSmall,
    addStroke,
    undo,
    redo,
    onRejected,
  };
}

export type SmartEraseController = ReturnType<typeof useSmartErase>;
