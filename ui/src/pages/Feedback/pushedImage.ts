// An image the add-in pushes to the feedback page ("0" + its address): read
// it through the host and make it a PNG attachment named "tmp.png".

import { base64ToBytes, bytesToBase64, fs } from '../../host';
import { addressService } from '../../services';
import { MAX_ATTACHMENT_BYTES, type SlotImage } from './feedbackRules';

export const PUSHED_FILE_NAME = 'tmp.png';

const PNG_SIGNATURE = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];

export function isPng(bytes: Uint8Array): boolean {
  return PNG_SIGNATURE.every((b, i) => bytes[i] === b);
}

async function readAddress(address: string): Promise<Uint8Array> {
  if (!/^https?:\/\//i.test(address)) return fs.readFile(address);
  const reply = await addressService.send('GET', address, { responseType: 'binary' });
  if (reply.status < 200 || reply.status > 299) throw new Error(`status ${reply.status} for ${address}`);
  return base64ToBytes(reply.body);
}

/** Draws any picture the webview can decode into a PNG. */
async function toPng(bytes: Uint8Array): Promise<Uint8Array> {
  const bitmap = await createImageBitmap(new Blob([bytes as BlobPart]));
  const canvas = document.createElement('canvas');
  canvas.width = bitmap.width;
  canvas.height = bitmap.height;
  const context = canvas.getContext('2d');
  if (!context) throw new Error('no 2d canvas');
  context.drawImage(bitmap, 0, 0);
  bitmap.close();
  const blob = await new Promise<Blob | null>((done) => canvas.toBlob(done, 'image/png'));
  if (!blob) throw new Error('the picture could not be encoded as PNG');
  return new Uint8Array(await blob.arrayBuffer());
}

/** Reads the pushed image; rejects when it cannot be read, decoded, or is over the attachment limit. */
export async function loadPushedImage(address: string): Promise<SlotImage> {
  const bytes = await readAddress(address);
  const png = isPng(bytes) ? bytes : await toPng(bytes);
  if (png.length > MAX_ATTACHMENT_BYTES) {
    throw new Error(`the pushed image has ${png.length} bytes, more than ${MAX_ATTACHMENT_BYTES}`);
  }
  return { FileName: PUSHED_FILE_NAME, Content: bytesToBase64(png), mime: 'image/png' };
}
