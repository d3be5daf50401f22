// The smart-erase page's controller: the loaded picture and the line of its
// edits (marks and erase results, with undo and redo over both), the erase
// request, saving, comparing with the original, and the add-in's shape
// pictures. The page component only draws what this hook holds.

import { useCallback, useEffect, useRef, useState } from 'react';
import type { FileRejection } from 'react-dropzone';
import { useTranslation } from 'react-i18next';
import { useAddinRequest } from '../../addin/useAddinRequest';
import { PAGE_GREETING, toAddinMessage } from '../../addin/wire';
import { base64ToBytes, dialog, fs, hostLog, logError } from '../../host';
import { useSingleRun } from '../../hooks/useSingleRun';
import { failureText } from '../../services';
import { useProfileStore } from '../../stores';
import { dropReason, dropReasons } from '../../components/dropReason';
import type { EraseCanvasHandle } from './EraseCanvas';
import { currentPicture, editsReducer, startEdits, type EditAction, type EditPicture, type EditState } from './edits';
import { NETWORK_ERROR, requestErase } from './eraseApi';
import { CLOSED_NOTICE, NOTICE_MS, REJECTED_NOTICE_MS, type NoticeState } from './EraseNotice';
import { canvasSizeFor, type Size } from './geometry';
import { MAX_PICTURE_BYTES } from './PictureDrop';
import { decodePicture, losslessPng, readPictureFile, type DecodedPicture } from './picture';
import { base64Part, nameStem, pictureDataUrl, pictureFormat, SHAPE_FILE_NAME, START_STEM } from './pictureText';
import { BRUSH, type Mark, type MarkMode } from './strokes';

export const LOG_SCOPE = 'smart-erase';
/** String-table key of the save dialog's title. */
const SAVE_TITLE = 'Save Image';
const FILTERS = {
  png: [{ name: 'PNG', extensions: ['png'] }],
  jpeg: [{ name: 'JPEG', extensions: ['jpg'] }],
} as const;
/** Holding this key shows the original picture in place of the current one. */
export const COMPARE_KEY = 'c';

/** One picture of the edits: the loaded one or an erase result. */
export interface PictureEntry extends EditPicture {
  dataUrl: string;
  decoded: DecodedPicture;
  size: Size;
  /** Erases that led to it: 0 for the loaded picture. */
  depth: number;
}

/** The loaded picture and everything derived from it. */
export interface PictureState {
  /** The picture as it was loaded, kept for "下载原图" and for comparing. */
  original: PictureEntry;
  edits: EditState<PictureEntry>;
  /** The picture shown, the input of the next erase. */
  current: PictureEntry;
  /** Changes with every newly loaded picture (not with erase results). */
  session: number;
}

async function entryOf(id: number, dataUrl: string, depth: number): Promise<PictureEntry> {
  const decoded = await decodePicture(dataUrl);
  return { id, dataUrl, decoded, size: canvasSizeFor(decoded.width, decoded.height), depth };
}

function withEdits(state: PictureState, action: EditAction<PictureEntry>): PictureState {
  const edits = editsReducer(state.edits, action);
  return edits === state.edits ? state : { ...state, edits, current: currentPicture(edits) };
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
  const [mode, setMode] = useState<MarkMode>('brush');
  const [comparing, setComparing] = useState(false);
  const canvas = useRef<EraseCanvasHandle>(null);
  const session = useRef(0);
  const nextPictureId = useRef(0);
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
        const entry = await entryOf(nextPictureId.current++, dataUrl, 0);
        if (mine !== session.current) return;
        setStem(nameStem(file.name));
        setPicture({ original: entry, edits: startEdits(entry), current: entry, session: mine });
      } catch (err) {
        logError(LOG_SCOPE, `cannot load ${file.name}`, err);
        if (mine === session.current) rejectFile(file.name, dropReason(undefined));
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
    setComparing(false);
  }, []);

  const dispatch = useCallback((action: EditAction<PictureEntry>) => {
    setPicture((p) => (p ? withEdits(p, action) : p));
  }, []);

  const erase = useCallback(async () => {
    const view = canvas.current;
    if (!picture || !view || busyRef.current) return;
    const current = picture.current;
    let mask: string;
    try {
      const exported = view.exportMask();
      if (!exported.marked) {
        show('error', t('Mark what to remove first: paint over it, or draw a rectangle or an outline around it.'));
        return;
      }
      mask = exported.png;
    } catch (err) {
      logError(LOG_SCOPE, 'cannot export the mask', err);
      return;
    }
    const mine = picture.session;
    busyRef.current = true;
    setBusy(true);
    setComparing(false);
    try {
      let reply;
      try {
        reply = await requestErase(base64Part(current.dataUrl), base64Part(mask), store.token);
      } catch (err) {
        logError(LOG_SCOPE, 'erase request failed', err);
        show('error', t(NETWORK_ERROR));
        return;
      }
      // A picture loaded while the request ran is not touched by its reply.
      if (mine !== session.current) return;
      if (!reply.ok) {
        dispatch({ type: 'clear' });
        show('error', reply.key !== undefined ? t(reply.key) : reply.text);
        return;
      }
      let result: PictureEntry;
      try {
        result = await entryOf(nextPictureId.current++, pictureDataUrl(reply.image), current.depth + 1);
      } catch (err) {
        dispatch({ type: 'clear' });
        logError(LOG_SCOPE, 'the erase result is not a picture', err);
        show('error', t(NETWORK_ERROR));
        return;
      }
      if (mine !== session.current) return;
      setPicture((p) => (p && p.session === mine ? withEdits(p, { type: 'erased', picture: result }) : p));
      show('success', t('Image has been erased successfully.'));
    } finally {
      busyRef.current = false;
      setBusy(false);
    }
  }, [dispatch, picture, show, store, t]);

  const saveBytes = useCallback(
    async (bytes: Uint8Array) => {
      const format = pictureFormat(bytes);
      try {
        const path = await dialog.save({
          title: t(SAVE_TITLE),
          defaultPath: `${stem}.${FILTERS[format][0].extensions[0]}`,
          filters: FILTERS[format].map((f) => ({ ...f, extensions: [...f.extensions] })),
        });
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

  // "下载原图": the picture as it was loaded, in its own format.
  const saveOriginal = useCallback(() => {
    if (!picture) {
      show('error', t('Please upload an image first.'));
      return;
    }
    const original = picture.original.dataUrl;
    void runSave(() => saveBytes(base64ToBytes(base64Part(original))));
  }, [picture, runSave, saveBytes, show, t]);

  // The current picture at its full size as PNG: a PNG result as it came,
  // a JPEG one decoded and encoded again without loss from here on.
  const saveLossless = useCallback(() => {
    if (!picture) {
      show('error', t('Please upload an image first.'));
      return;
    }
    const current = picture.current.dataUrl;
    void runSave(async () => {
      let png: string;
      try {
        png = await losslessPng(current);
      } catch (err) {
        logError(LOG_SCOPE, 'cannot encode the PNG copy', err);
        show('error', t('The image could not be saved.'));
        return;
      }
      await saveBytes(base64ToBytes(base64Part(png)));
    });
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

  const addMark = useCallback((mark: Mark) => dispatch({ type: 'add', mark }), [dispatch]);
  const undo = useCallback(() => dispatch({ type: 'undo' }), [dispatch]);
  const redo = useCallback(() => dispatch({ type: 'redo' }), [dispatch]);

  // Ctrl+Z undoes, Ctrl+Shift+Z (or Ctrl+Y) redoes, while a picture is open;
  // holding C shows the original.
  const hasPicture = picture !== null;
  useEffect(() => {
    if (!hasPicture) return;
    const typing = (e: KeyboardEvent): boolean =>
      e.target instanceof HTMLElement &&
      (e.target.isContentEditable || /^(INPUT|TEXTAREA|SELECT)$/.test(e.target.tagName));
    const onKey = (e: KeyboardEvent): void => {
      if (e.key.toLowerCase() === COMPARE_KEY && !e.ctrlKey && !e.metaKey && !e.altKey && !typing(e)) {
        if (!busyRef.current) setComparing(true);
        return;
      }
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
    const onKeyUp = (e: KeyboardEvent): void => {
      if (e.key.toLowerCase() === COMPARE_KEY) setComparing(false);
    };
    const stopComparing = (): void => setComparing(false);
    window.addEventListener('keydown', onKey);
    window.addEventListener('keyup', onKeyUp);
    window.addEventListener('blur', stopComparing);
    return () => {
      window.removeEventListener('keydown', onKey);
      window.removeEventListener('keyup', onKeyUp);
      window.removeEventListener('blur', stopComparing);
    };
  }, [dispatch, hasPicture]);

  const onRejected = useCallback(
    (rejection: FileRejection) => rejectFile(rejection.file.name, dropReasons(rejection.errors, MAX_PICTURE_BYTES)),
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
    marks: picture?.edits.current.marks ?? [],
    canUndo: (picture?.edits.undo.length ?? 0) > 0,
    canRedo: (picture?.edits.redo.length ?? 0) > 0,
    mode,
    setMode,
    /** The original is shown in place of the current picture. */
    comparing: comparing && picture !== null,
    setComparing,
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
    saveLossless,
    addMark,
    undo,
    redo,
    onRejected,
  };
}

export type SmartEraseController = ReturnType<typeof useSmartErase>;
