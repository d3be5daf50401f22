// The slide upload page's controller: the slide and picture the add-in hands
// over, the folders, the form checks and the upload. `UploadImg` draws it.

import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import {
  AddinRequestSuperseded,
  AddinRequestTimeout,
  useAddinRequest,
  type SlideAnswer,
} from '../../addin/useAddinRequest';
import { bytesToBase64, fs, hostLog, logError, type TransferProgress } from '../../host';
import { useSingleFlight } from '../../hooks/useSingleFlight';
import { message } from '../../notices';
import { personalSpace, type Folder } from '../../services/personalSpace';
import { cancelTransfer, isCancelled, newProgressId, pollProgress } from '../../services/transfer';
import { useProfileStore } from '../../stores';
import { ALERT, estimateMb, formProblem, freeMb, payloadText, PNG_MEDIA_TYPE, SLIDE_MEDIA_TYPE } from './uploadRules';

const SCOPE = 'upload-img';

export type NoticeKind = 'network' | 'upload' | 'success';

interface Received {
  file: File;
  payload: string;
}

async function readAsPayload(path: string, name: string, mediaType: string): Promise<Received> {
  const bytes = await fs.readFile(path);
  const file = new File([bytes as BlobPart], name, { type: mediaType });
  return { file, payload: payloadText(mediaType, bytesToBase64(bytes)) };
}

/** State and actions of the slide upload page; call from a component observed by MobX. */
export function useUploadImg() {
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

  const upload = async (): Promise<void> => {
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
      window.alert(t(problem ?? ALERT.noSlide));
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

  const confirm = async (): Promise<void> => {
    await confirming.run(upload);
  };

  const cancelUpload = (): void => {
    if (uploadId.current) cancelTransfer(uploadId.current);
  };

  return {
    shownUrl,
    discardPicture: () => show(null),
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
    confirming: confirming.busy,
    cancelUpload,
  };
}
