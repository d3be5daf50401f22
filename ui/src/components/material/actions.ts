// What a material card or popover does with its material: insert it into the
// slide through the add-in, and mark or unmark it as a favourite.

import { toAddinMessage } from '../../addin/wire';
import { logError } from '../../host';
import i18n from '../../i18n';
import { message } from '../../notices';
import { FetchData } from '../../services';
import { insertUrl, previewUrl, recordSize, type Material, type PixelSize } from '../../utils/material';

export interface InsertContext {
  /** The page's add-in connection (queues while closed). */
  send: (message: string) => void;
  /**
   * Busy overlay on or off. Turning it on answers false while it is already
   * on (an insertion under way): the second press is dropped.
   */
  setBusy: (busy: boolean) => boolean | void;
  /** Refreshes the signed-in user's profile; a rejection ends the insertion. */
  refreshProfile: () => Promise<unknown>;
}

/** How long the size of a preview may take to find out before the insertion goes on without it. */
const SIZE_PROBE_MS = 5000;

/** The natural size of the image at `url`, or null when it cannot be loaded. */
export function probeImageSize(url: string, timeoutMs = SIZE_PROBE_MS): Promise<PixelSize | null> {
  if (!url) return Promise.resolve(null);
  return new Promise((resolve) => {
    const img = new window.Image();
    const timer = setTimeout(() => resolve(null), timeoutMs);
    img.onload = () => {
      clearTimeout(timer);
      resolve(img.naturalWidth > 0 ? { width: img.naturalWidth, height: img.naturalHeight } : null);
    };
    img.onerror = () => {
      clearTimeout(timer);
      resolve(null);
    };
    img.src = url;
  });
}

/**
 * The insertion message every card sends: the file to insert and its size.
 * The size is the one the card knows (its preview's, or the record's); else
 * the natural size of the preview, else of the file itself. When none can be
 * found nothing is sent and a notice says why: a zero size would insert an
 * invisible picture. Answers whether the message went out.
 */
export async function sendInsertion(
  send: (message: string) => void,
  file: string,
  size: PixelSize | null,
  preview: string,
): Promise<boolean> {
  const known = size ?? (await probeImageSize(preview)) ?? (file !== preview ? await probeImageSize(file) : null);
  const width = Math.round(known?.width ?? 0);
  const height = Math.round(known?.height ?? 0);
  if (width <= 0 || height <= 0) {
    logError('material', `no size for ${file}: not inserted`, new Error('unknown picture size'));
    message.error(i18n.t('The size of this picture is unknown, so it was not inserted.'));
    return false;
  }
  send(toAddinMessage.insertImage(file, width, height));
  return true;
}

/**
 * Inserts a material: busy overlay on, profile refreshed, the file address
 * and size sent to the add-in, the download counted. The overlay stays until
 * the add-in answers; it goes at once when the profile cannot be refreshed,
 * the record has no file to insert or its size is unknown. A press while an
 * insertion is under way (the overlay is on) does nothing.
 */
export async function insertMaterial(material: Material, size: PixelSize | null, ctx: InsertContext): Promise<void> {
  if (ctx.setBusy(true) === false) return;
  try {
    await ctx.refreshProfile();
  } catch (err) {
    logError('material', 'profile refresh before inserting failed', err);
    ctx.setBusy(false);
    return;
  }
  const url = insertUrl(material);
  if (!url) {
    logError('material', `material ${material.id} has no file to insert`, new Error('no actual_paths'));
    ctx.setBusy(false);
    return;
  }
  if (!(await sendInsertion(ctx.send, url, size ?? recordSize(material), previewUrl(material)))) {
    ctx.setBusy(false);
    return;
  }
  void FetchData(`/increment_download_count?id=${material.id}`, {}, 'POST', true);
}

/**
 * Marks (no favourite id) or unmarks (with one) a material; calls
 * `refreshFavourites` after a successful reply. Failures show the request
 * helper's notice.
 */
export async function toggleFavourite(
  material: Material,
  favouriteId: string,
  refreshFavourites: () => void,
): Promise<void> {
  if (favouriteId) {
    const reply = await FetchData(`/fav_mtls/${encodeURIComponent(favouriteId)}/`, undefined, 'DELETE', true);
    if (reply && reply.code === 0) refreshFavourites();
    return;
  }
  const reply = await FetchData('/fav_mtls/', { fav_mtl: material.id }, 'POST', true);
  if (reply?.data) refreshFavourites();
}
