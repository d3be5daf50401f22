// Pictures as data-URL texts, and the names the page gives them. Pure.

const JPEG_PREFIX = 'data:image/jpeg;base64,';
const PNG_PREFIX = 'data:image/png;base64,';

/** The base64 part of a data URL: everything after the first ",". */
export function base64Part(dataUrl: string): string {
  const comma = dataUrl.indexOf(',');
  return comma < 0 ? dataUrl : dataUrl.slice(comma + 1);
}

/**
 * A data URL for base64 picture bytes without a prefix. JPEG data begins
 * with the bytes FF D8, whose base64 starts with "/"; anything else is taken
 * as PNG.
 */
export function pictureDataUrl(base64: string): string {
  return (base64.startsWith('/') ? JPEG_PREFIX : PNG_PREFIX) + base64;
}

/** What picture bytes are, by their first bytes: a JPEG starts FF D8, anything else is saved as PNG. */
export function pictureFormat(bytes: Uint8Array): 'png' | 'jpeg' {
  if (bytes[0] === 0xff && bytes[1] === 0xd8) return 'jpeg';
  return 'png';
}

/** Whether base64 text holds a PNG (its signature, encoded). */
export function isPngBase64(base64: string): boolean {
  return base64.startsWith('iVBORw0KGgo');
}

/** Default save name: the file name up to its first ".". */
export function nameStem(fileName: string): string {
  const dot = fileName.indexOf('.');
  return dot < 0 ? fileName : fileName.slice(0, dot);
}

/** Name stem before any picture is loaded, and of a picture taken from the slide. */
export const START_STEM = 'image';
export const SHAPE_FILE_NAME = 'tmp.png';
