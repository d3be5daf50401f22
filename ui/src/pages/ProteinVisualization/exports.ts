// Saving what the viewer shows: a screenshot, the picture for the slide and
// the 3D model. Pictures ask where to save first and are drawn after (the
// slide picture takes a while, and the user should not wait for it to be
// asked); the model is made first, then saved. A cancelled dialog writes
// nothing, sends nothing and says nothing, and so does a slide picture
// cancelled while it is drawn.

import { dialog, fs, logError } from '../../host';
import { message } from '../../hooks/useMessage';
import i18n from '../../i18n';
import type { FigureSettings } from './figure';
import { isCancelled, type PictureProgress } from './picture';
import type { ProteinViewer } from './proteinViewer';

const SCOPE = 'protein';

export const PNG_SAVED = 'png文件成功保存在：';
export const PNG_INSERTED = '，且已经导入当前ppt';
export const PNG_FAILED = '下载PNG图片失败';
export const MODEL_SAVED = '模型文件成功保存在：';
export const MODEL_FAILED = '下载模型失败';

/** The part of the viewer that the exports need. */
export type Exportable = Pick<ProteinViewer, 'picture' | 'slidePicture' | 'glb' | 'fileNamePart'>;

// The notices and dialog texts the user reads, in the page's language (the
// Chinese ones as they always were).
const t = (key: string): string => i18n.t(key);

/** How the page follows and stops a slide picture while it is drawn. */
export interface PictureRun {
  signal?: AbortSignal;
  onProgress?: (progress: PictureProgress) => void;
}

/** Asks where to save, then draws with `draw` and writes there; null when cancelled. */
async function savePng(
  viewer: Exportable,
  draw: () => Promise<Uint8Array>,
  run: PictureRun = {},
): Promise<string | null> {
  const path = await dialog.save({
    title: t('Save PNG Image'),
    defaultPath: `lumora-protein-screenshot-${viewer.fileNamePart()}`,
    filters: [{ name: t('PNG Files'), extensions: ['png'] }],
  });
  if (!path || run.signal?.aborted) return null;
  const bytes = await draw();
  if (run.signal?.aborted) return null;
  await fs.writeFile(path, bytes);
  return path;
}

/** The viewer's own size, with its grey background. Nothing goes to the add-in. */
export async function saveScreenshot(viewer: Exportable): Promise<void> {
  try {
    const path = await savePng(viewer, () => viewer.picture('viewport', false));
    if (path) message.success(t(PNG_SAVED) + path);
  } catch (err) {
    logError(SCOPE, 'screenshot failed', err);
    message.error(t(PNG_FAILED));
  }
}

/**
 * The figure for the slide (3840 x 2160 without background unless chosen
 * otherwise), framed on the structure; once written, the add-in inserts it
 * into the slide. `onAsked` is told once the save place is known, before
 * the picture is drawn. Cancelled through `run.signal`, it writes, sends and
 * says nothing.
 */
export async function saveSlidePicture(
  viewer: Exportable,
  figure: FigureSettings,
  insert: (path: string) => void,
  run: PictureRun & { onAsked?: () => void } = {},
): Promise<void> {
  try {
    const path = await savePng(
      viewer,
      () => {
        run.onAsked?.();
        return viewer.slidePicture(figure, run);
      },
      run,
    );
    if (!path) return;
    insert(path);
    message.success(t(PNG_SAVED) + path + t(PNG_INSERTED));
  } catch (err) {
    if (isCancelled(err)) return;
    logError(SCOPE, 'slide picture failed', err);
    message.error(t(PNG_FAILED));
  }
}

/** The geometry of everything drawn, as GLB; `setLoading` covers the write. */
export async function saveModel(viewer: Exportable, setLoading: (on: boolean) => void): Promise<void> {
  try {
    const bytes = await viewer.glb();
    const path = await dialog.save({
      title: t('Save Model'),
      defaultPath: `lumora-protein-${viewer.fileNamePart()}`,
      filters: [{ name: t('GLB Files'), extensions: ['glb'] }],
    });
    if (!path) return;
    setLoading(true);
    try {
      await fs.writeFile(path, bytes);
    } finally {
      setLoading(false);
    }
    message.success(t(MODEL_SAVED) + path);
  } catch (err) {
    logError(SCOPE, 'model export failed', err);
    message.error(t(MODEL_FAILED));
  }
}
