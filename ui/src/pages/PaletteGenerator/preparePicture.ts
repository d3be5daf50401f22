// Shrinks a picture before it goes to the colour extraction: the service
// needs only its main colours, so 300 pixels on the longer side are plenty.

import imageCompression from 'browser-image-compression';

/** Longest side of the picture sent, in pixels. */
export const PICTURE_SIDE = 300;
/** Size the compression aims below, in MB. */
export const PICTURE_TARGET_MB = 1;

/** The picture scaled down to PICTURE_SIDE in its own format, as base64 text without a data-URL prefix. */
export async function preparePicture(file: File): Promise<string> {
  const prepared = await imageCompression(file, {
    maxWidthOrHeight: PICTURE_SIDE,
    maxSizeMB: PICTURE_TARGET_MB,
    fileType: file.type || undefined,
    // The worker would load the library from a public address; run here instead.
    useWebWorker: false,
  });
  const dataUrl = await imageCompression.getDataUrlFromFile(prepared);
  return dataUrl.slice(dataUrl.indexOf(',') + 1);
}
