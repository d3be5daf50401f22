// Browser-side picture work of the page: reading a chosen file, decoding a
// data URL into something the canvas can draw quickly, and encoding the mask.

import imageCompression from 'browser-image-compression';
import { canvasSizeFor, displaySizeFor, type Size } from './geometry';

/** A decoded picture: its natural size and a copy sized for the screen. */
export interface DecodedPicture extends Size {
  /** What the canvas draws: the picture itself, or a smaller copy of a big one. */
  display: HTMLImageElement | HTMLCanvasElement;
}

/**
 * A chosen file as a data URL, after the image-compression step with its
 * default limits (none). It runs on this thread: the library's worker mode
 * would load its own code from a public CDN.
 */
export async function readPictureFile(file: File): Promise<string> {
  const compressed = await imageCompression(file, { useWebWorker: false });
  return imageCompression.getDataUrlFromFile(compressed);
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
