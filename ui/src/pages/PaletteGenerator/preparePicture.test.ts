import imageCompression from 'browser-image-compression';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { preparePicture } from './preparePicture';

// The compression library itself is replaced: what is checked here is what
// the page asks of it, at the call.
vi.mock('browser-image-compression', () => {
  const compress = vi.fn(async (file: File) => file);
  return {
    default: Object.assign(compress, {
      getDataUrlFromFile: vi.fn(async (file: File) => `data:${file.type || 'application/octet-stream'};base64,QUJD`),
    }),
  };
});

const compress = vi.mocked(imageCompression);

beforeEach(() => compress.mockClear());

describe('preparing the picture for the extraction', () => {
  it.each([
    ['a PNG', new File(['png'], 'cells.png', { type: 'image/png' }), 'image/png'],
    ['a JPEG', new File(['jpg'], 'slide.jpg', { type: 'image/jpeg' }), 'image/jpeg'],
    // No type known: the library keeps the file's own.
    ['a file without a type', new File(['x'], 'tmp'), undefined],
  ])('asks for %s: 1 MB target, 300 px on the longer side, its own type, on this thread', async (_what, file, type) => {
    await preparePicture(file);
    expect(compress).toHaveBeenCalledTimes(1);
    const [given, options] = compress.mock.calls[0] ?? [];
    expect(given).toBe(file);
    expect(options).toEqual({ maxSizeMB: 1, maxWidthOrHeight: 300, fileType: type, useWebWorker: false });
  });

  it('hands back the base64 text without the data-URL prefix', async () => {
    await expect(preparePicture(new File(['png'], 'a.png', { type: 'image/png' }))).resolves.toBe('QUJD');
  });
});
