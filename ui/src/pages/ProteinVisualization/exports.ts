// Saving what the viewer shows: a screenshot, the picture for the slide and
// the 3D model. Each renders first, then asks where to save; a cancelled
// dialog writes nothing, sends nothing and says nothing, and so does a slide
// picture cancelled while it is drawn.

import { dialog, fs, logError } from '../../host';
import { message } from '../../hooks/useMessage';
import { isCancelled, type PictureProgress } from './picture';
import type { ProteinViewer } from './proteinViewer';

const SCOPE = 'protein';

export const PNG_SAVED = 'png文件成功保存在：';
export const PNG_INSERTED = '，且已经导入当前ppt';
export const PNG_FAILED = '下载PNG图片失败';
export const MODEL_SAVED = '模型文件成功保存在：';
export const MODEL_FAILED = '下载模型失败';

/** The part of the viewer that the exports need. */
export type Exportable = Pick<ProteinViewer, 'picture' | 'glb' | 'fileNamePart'>;

/** How the page follows and stops a slide picture while it is drawn. */
export interface PictureRun {
  signal?: AbortSignal;
  onProgress?: (progress: PictureProgress) => void;
}

async function savePng(viewer: Exportable, ultraHd: boolean, run: PictureRun = {}): Promise<string | null> {
  const bytes = ultraHd ? await viewer.picture('ultra-hd', true, run) : await viewer.picture('viewport', false);
  if (run.signal?.aborted) return null;
  const path = await dialog.save({
    title: 'Save PNG Image',
    defaultPath: `lumora-protein-screenshot-${viewer.fileNamePart()}`,
    filters: [{ name: 'PNG Files', extensions: ['png'] }],
  });
  if (!path || run.signal?.aborted) return null;
  await fs.writeFile(path, bytes);
  return path;
}

/** The viewer's own size, with its grey background. Nothing goes to the add-in. */
export async function saveScreenshot(viewer: Exportable): Promise<void> {
  try {
    const path = await savePng(viewer, false);
    if (path) message.success(PNG_SAVED + path);
  } catch (err) {
    logError(SCOPE, 'screenshot failed', err);
    message.error(PNG_FAILED);
  }
}

/**
 * 3840 x 2160 without background; once written, the add-in inserts it into
 * the slide. Cancelled through `run.signal`, it writes, sends and says nothing.
 */
export async function saveSlidePicture(
  viewer: Exportable,
  insert: (path: string) => void,
  run: PictureRun = {},
): Promise<void> {
  try {
    const path = await savePng(viewer, true, run);
    if (!path) return;
    insert(path);
    message.success(PNG_SAVED + path + PNG_INSERTED);
  } catch (err) {
    if (isCancelled(err)) return;
    logError(SCOPE, 'slide picture failed', err);
    message.error(PNG_FAILED);
  }
}

/** The geometry of everything drawn, as GLB; `setLoading` covers the write. */
export async function saveModel(viewer: Exportable, setLoading: (on: boolean) => void): Promise<void> {
  try {
    const bytes = await viewer.glb();
    const path = await dialog.save({
      title: 'Save Model',
      defaultPath: `lumora-protein-${viewer.fileNamePart()}`,
      filters: [{ name: 'GLB Files', extensions: ['glb'] }],
    });
    if (!path) return;
    setLoading(true);
    try {
      await fs.writeFile(path, bytes);
    } finally {
      setLoading(false);
    }
    message.success(MODEL_SAVED + path);
  } catch (err) {
    logError(SCOPE, 'model export failed', err);
    message.error(MODEL_FAILED);
  }
}
