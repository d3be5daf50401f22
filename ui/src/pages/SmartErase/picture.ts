// Browser-side picture work of the page: reading a chosen file, decoding a
// data URL into something the canvas can draw quickly, and encoding the mask.

import { base64ToBytes } from '../../host';
import { canvasSizeFor, displaySizeFor, type Size } from './geometry';
import { uprightJpeg } from './orientation';
import { base64Part, isPngBase64 } from './pictureText';

/** A decoded picture: its natural size and a copy sized for the screen. */
export interface DecodedPicture extends Size {
  /** What the canvas draws: the picture itself, or a smaller copy of a big one. */
  display: HTMLImageElement | HTMLCanvasElement;
}

/**
 * A chosen file as a data URL: its bytes unchanged, except that a JPEG with
 * an EXIF orientation is turned upright first, so that what the canvas shows
 * and what the erase service gets are the same picture. (The image-compression
 * step is left out: with no size or dimension limit it only re-encodes,
 * quantising PNG colours in script, which froze the page for seconds to a
 * minute and changed the very picture "下载原图" is meant to save.)
 */
export async function readPictureFile(file: Blob): Promise<string> {
  const dataUrl = await readAsDataUrl(file);
  const comma = dataUrl.indexOf(',');
  // Only a JPEG carries an orientation; its first bytes say so.
  if (!dataUrl.startsWith('/9j/', comma + 1)) return dataUrl;
  return (await uprightJpeg(base64ToBytes(dataUrl.slice(comma + 1)))) ?? dataUrl;
}

function readAsDataUrl(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () =>
      typeof reader.result === 'string' ? resolve(reader.result) : reject(new Error('the file was not read as text'));
    reader.onerror = () => reject(reader.error ?? new Error('the file could not be read'));
    reader.readAsDataURL(file);
  });
}

/** Decodes a picture; rejects when the data is not a picture the webview can show. */
export async function decodePicture(dataUrl: string): Promise<DecodedPicture> {
  const img = new Image();
  img.src = dataUrl;
  await img.decode();
  const natural = { width: img.naturalWidth, height: img.naturalHeight };
  if (!(natural.width > 0 && natural.height > 0)) throw new Error('the picture has no size');
  const shown = displaySizeFor(natural, canvasSizeFor(natural.width, natural.height), window.devicePixelRatio || 1);
  if (shown.width >= natural.width) return { ...natural, display: img };
  // A big picture is drawn from a copy with just enough detail for the
  // deepest zoom, so redrawing the view stays cheap.
  const copy = document.createElement('canvas');
  copy.width = shown.width;
  copy.height = shown.height;
  const ctx = copy.getContext('2d');
  if (!ctx) return { ...natural, display: img };
  ctx.imageSmoothingQuality = 'high';
  ctx.drawImage(img, 0, 0, shown.width, shown.height);
  return { ...natural, display: copy };
}

/** RGBA pixels as a PNG data URL. */
export function pixelsToPng(rgba: Uint8ClampedArray<ArrayBuffer>, size: Size): string {
  const canvas = document.createElement('canvas');
  canvas.width = size.width;
  canvas.height = size.height;
  const ctx = canvas.getContext('2d');
  if (!ctx) throw new Error('no 2D canvas');
  ctx.putImageData(new ImageData(rgba, size.width, size.height), 0, 0);
  return canvas.toDataURL('image/png');
}

/**
 * The picture of a data URL as a PNG data URL at its natural size: a PNG as
 * it is, anything else decoded and encoded as PNG (no loss from here on).
 */
export async function losslessPng(dataUrl: string): Promise<string> {
  if (isPngBase64(base64Part(dataUrl))) return dataUrl;
  const img = new Image();
  img.src = dataUrl;
  await img.decode();
  const canvas = document.createElement('canvas');
  canvas.width = img.naturalWidth;
  canvas.height = img.naturalHeight;
  const ctx = canvas.getContext('2d');
  if (!ctx) throw new Error('no 2D canvas');
  ctx.drawImage(img, 0, 0);
  return canvas.toDataURL('image/png');
}
