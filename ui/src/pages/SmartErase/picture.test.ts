import { describe, expect, it } from 'vitest';
import { bytesToBase64 } from '../../host';
import { readPictureFile } from './picture';

describe('readPictureFile', () => {
  it('gives the file as a data URL with its bytes unchanged', async () => {
    const bytes = new Uint8Array(70000).map((_, i) => (i * 31) % 256);
    const url = await readPictureFile(new File([bytes], 'figure.png', { type: 'image/png' }));
    expect(url).toBe(`data:image/png;base64,${bytesToBase64(bytes)}`);
  });
});
