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

/** Default save name: the file name up to its first ".". */
export function nameStem(fileName: string): string {
  const dot = fileName.indexOf('.');
  return dot < 0 ? fileName : fileName.slice(0, dot);
}

/** Name stem before any picture is loaded, and of a picture taken from the slide. */
export const START_STEM = 'image';
export const SHAPE_FILE_NAME = 'tmp.png';
