import { describe, expect, it } from 'vitest';
import { bytesToBase64 } from '../../host';
import { readPictureFile } from './picture';
import { jpegOrientation, uprightTransform, withStoredOrientation } from './orientation';

/** The metadata of a JPEG as a phone writes it: JFIF, then EXIF with an orientation, then the scan. */
function jpegWith(orientation: number | null, littleEndian = true): Uint8Array {
  const bytes: number[] = [0xff, 0xd8];
  const u16 = (v: number, le = false) => (le ? [v & 0xff, v >> 8] : [v >> 8, v & 0xff]);
  const u32 = (v: number, le: boolean) =>
    le
      ? [v & 0xff, (v >> 8) & 0xff, (v >> 16) & 0xff, v >>> 24]
      : [v >>> 24, (v >> 16) & 0xff, (v >> 8) & 0xff, v & 0xff];
  // APP0 JFIF, skipped on the way
  const jfif = [0x4a, 0x46, 0x49, 0x46, 0, 1, 1, 0, 0, 1, 0, 1, 0, 0];
  bytes.push(0xff, 0xe0, ...u16(jfif.length + 2), ...jfif);
  if (orientation !== null) {
    const le = littleEndian;
    const entries = [
      // another tag first (ImageWidth), then the orientation
      [...u16(0x0100, le), ...u16(3, le), ...u32(1, le), ...u16(640, le), 0, 0],
      [...u16(0x0112, le), ...u16(3, le), ...u32(1, le), ...u16(orientation, le), 0, 0],
    ];
    const tiff = [
      ...(le ? [0x49, 0x49] : [0x4d, 0x4d]),
      ...u16(42, le),
      ...u32(8, le),
      ...u16(entries.length, le),
      ...entries.flat(),
      ...u32(0, le),
    ];
    const exif = [0x45, 0x78, 0x69, 0x66, 0, 0, ...tiff];
    bytes.push(0xff, 0xe1, ...u16(exif.length + 2), ...exif);
  }
  bytes.push(0xff, 0xda, 0, 8, 1, 2, 3, 4, 5, 6, 0xff, 0xd9);
  return new Uint8Array(bytes);
}

describe('EXIF orientation of a JPEG', () => {
  it.each([
    ['little-endian 6', jpegWith(6, true), 6],
    ['big-endian 6', jpegWith(6, false), 6],
    ['big-endian 8', jpegWith(8, false), 8],
    ['orientation 1', jpegWith(1), 1],
    ['no EXIF', jpegWith(null), 1],
    ['an out-of-range value', jpegWith(9), 1],
    ['a PNG', new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), 1],
    ['a JPEG cut inside its EXIF', jpegWith(6).slice(0, 40), 1],
  ])('%s reads as %i', (_, bytes, expected) => {
    expect(jpegOrientation(bytes).value).toBe(expected);
  });

  it('a copy set to "as stored" reads as 1, and the original keeps its orientation', () => {
    const original = jpegWith(6, false);
    const copy = withStoredOrientation(original, jpegOrientation(original));
    expect(jpegOrientation(copy).value).toBe(1);
    expect(jpegOrientation(original).value).toBe(6);
    expect(copy.length).toBe(original.length);
    expect([...copy].filter((b, i) => b !== original[i])).toHaveLength(1);
  });
});

/** Draws a stored grid of labels through the transform, as the canvas does. */
function drawUpright(stored: string[][], orientation: number): string[][] {
  const height = stored.length;
  const width = stored[0]!.length;
  const up = uprightTransform(orientation, width, height);
  const [a, b, c, d, e, f] = up.matrix;
  const out = Array.from({ length: up.height }, () => new Array<string>(up.width).fill('?'));
  stored.forEach((row, y) =>
    row.forEach((label, x) => {
      // Pixel centres keep the mapping exact.
      const cx = x + 0.5;
      const cy = y + 0.5;
      out[Math.floor(b * cx + d * cy + f)]![Math.floor(a * cx + c * cy + e)] = label;
    }),
  );
  return out;
}

describe('drawing a stored picture upright', () => {
  const stored = [
    ['A', 'B', 'C'],
    ['D', 'E', 'F'],
  ];
  it.each([
    [1, ['ABC', 'DEF']],
    [2, ['CBA', 'FED']],
    [3, ['FED', 'CBA']],
    [4, ['DEF', 'ABC']],
    [5, ['AD', 'BE', 'CF']],
    [6, ['DA', 'EB', 'FC']], // a phone held upright: the stored picture is turned clockwise
    [7, ['FC', 'EB', 'DA']],
    [8, ['CF', 'BE', 'AD']],
  ])('orientation %i', (orientation, expected) => {
    expect(drawUpright(stored, orientation).map((row) => row.join(''))).toEqual(expected);
  });
});

describe('reading a chosen picture', () => {
  it('keeps the bytes of a JPEG that is upright already', async () => {
    const bytes = jpegWith(1);
    const url = await readPictureFile(new File([bytes as BlobPart], 'photo.jpg', { type: 'image/jpeg' }));
    expect(url).toBe(`data:image/jpeg;base64,${bytesToBase64(bytes)}`);
  });
});
