// Pictures taken with a phone are often stored sideways with an EXIF
// orientation that says how to turn them. The webview honours it when it draws
// a picture, but the erase service gets the bytes and would see the picture
// sideways, so its mask would not line up. A JPEG with an orientation is
// therefore turned upright once, before it is shown or sent.

/** The orientation of a JPEG and where its value is stored in the bytes. */
export interface JpegOrientation {
  /** 1 (as stored) to 8. */
  value: number;
  /** Offset of the 16-bit value in the bytes; null when the picture has none. */
  at: number | null;
  littleEndian: boolean;
}

const NONE: JpegOrientation = { value: 1, at: null, littleEndian: false };
const ORIENTATION_TAG = 0x0112;

/** Reads the EXIF orientation of JPEG bytes; anything else, or no tag, reads as 1. */
export function jpegOrientation(bytes: Uint8Array): JpegOrientation {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  if (bytes.length < 4 || view.getUint16(0) !== 0xffd8) return NONE;
  let pos = 2;
  while (pos + 4 <= bytes.length) {
    if (bytes[pos] !== 0xff) return NONE;
    const marker = bytes[pos + 1]!;
    // Start of scan: the metadata segments are over.
    if (marker === 0xda) return NONE;
    const length = view.getUint16(pos + 2);
    const body = pos + 4;
    if (marker === 0xe1 && body + 14 <= bytes.length && isExifHeader(bytes, body)) {
      return orientationInTiff(view, body + 6, Math.min(bytes.length, pos + 2 + length));
    }
    pos += 2 + length;
  }
  return NONE;
}

function isExifHeader(bytes: Uint8Array, at: number): boolean {
  // "Exif\0\0"
  return [0x45, 0x78, 0x69, 0x66, 0, 0].every((b, i) => bytes[at + i] === b);
}

function orientationInTiff(view: DataView, tiff: number, end: number): JpegOrientation {
  const order = view.getUint16(tiff);
  if (order !== 0x4949 && order !== 0x4d4d) return NONE;
  const le = order === 0x4949;
  if (view.getUint16(tiff + 2, le) !== 42) return NONE;
  const ifd = tiff + view.getUint32(tiff + 4, le);
  if (ifd + 2 > end) return NONE;
  const count = view.getUint16(ifd, le);
  for (let i = 0; i < count; i++) {
    const entry = ifd + 2 + i * 12;
    if (entry + 12 > end) return NONE;
    if (view.getUint16(entry, le) !== ORIENTATION_TAG) continue;
    const value = view.getUint16(entry + 8, le);
    return { value: value >= 1 && value <= 8 ? value : 1, at: entry + 8, littleEndian: le };
  }
  return NONE;
}

/** A copy of the bytes whose orientation says "as stored", so a decoder draws the stored pixels. */
export function withStoredOrientation(bytes: Uint8Array, found: JpegOrientation): Uint8Array {
  const copy = bytes.slice();
  if (found.at !== null) new DataView(copy.buffer).setUint16(found.at, 1, found.littleEndian);
  return copy;
}

/** Size of the upright picture and the canvas transform that draws the stored pixels upright. */
export interface Upright {
  width: number;
  height: number;
  /** a, b, c, d, e, f of `CanvasRenderingContext2D.setTransform`. */
  matrix: [number, number, number, number, number, number];
}

/** How to draw a stored picture of `width` x `height` with EXIF `orientation` upright. */
export function uprightTransform(orientation: number, width: number, height: number): Upright {
  const w = width;
  const h = height;
  switch (orientation) {
    case 2: // mirrored
      return { width: w, height: h, matrix: [-1, 0, 0, 1, w, 0] };
    case 3: // turned half round
      return { width: w, height: h, matrix: [-1, 0, 0, -1, w, h] };
    case 4: // upside down, mirrored
      return { width: w, height: h, matrix: [1, 0, 0, -1, 0, h] };
    case 5: // mirrored and turned a quarter
      return { width: h, height: w, matrix: [0, 1, 1, 0, 0, 0] };
    case 6: // stored a quarter turn anticlockwise: turn it clockwise
      return { width: h, height: w, matrix: [0, 1, -1, 0, h, 0] };
    case 7:
      return { width: h, height: w, matrix: [0, -1, -1, 0, h, w] };
    case 8: // stored a quarter turn clockwise: turn it anticlockwise
      return { width: h, height: w, matrix: [0, -1, 1, 0, 0, w] };
    default:
      return { width: w, height: h, matrix: [1, 0, 0, 1, 0, 0] };
  }
}

/** Quality of the upright copy of a JPEG. */
export const UPRIGHT_JPEG_QUALITY = 0.92;

/**
 * A JPEG data URL turned upright, or null when the picture is already
 * upright (no orientation, orientation 1, or not a JPEG): then its bytes are
 * used as they are.
 */
export async function uprightJpeg(bytes: Uint8Array): Promise<string | null> {
  const found = jpegOrientation(bytes);
  if (found.value === 1) return null;
  const stored = withStoredOrientation(bytes, found);
  const url = URL.createObjectURL(new Blob([stored as BlobPart], { type: 'image/jpeg' }));
  try {
    const img = new Image();
    img.src = url;
    await img.decode();
    const upright = uprightTransform(found.value, img.naturalWidth, img.naturalHeight);
    const canvas = document.createElement('canvas');
    canvas.width = upright.width;
    canvas.height = upright.height;
    const ctx = canvas.getContext('2d');
    if (!ctx) throw new Error('no 2D canvas');
    ctx.setTransform(...upright.matrix);
    ctx.drawImage(img, 0, 0);
    return canvas.toDataURL('image/jpeg', UPRIGHT_JPEG_QUALITY);
  } finally {
    URL.revokeObjectURL(url);
  }
}
