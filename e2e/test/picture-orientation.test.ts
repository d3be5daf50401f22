// Smart erase with a phone picture in the real host: a JPEG stored sideways
// with EXIF orientation 6 is shown upright, and the erase service gets the
// same upright picture, so the painted mask lines up with what it erases.
// The fixture is made here: a 40 x 20 JPEG (left half red, right half blue)
// encoded by the page's canvas, with an EXIF block carrying orientation 6.

import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import type { ElementHandle } from 'puppeteer-core';
import { Harness } from '../src/harness.js';
import { openSmartErase } from '../src/smartErase.js';
import { waitFor } from '../src/wait.js';

const ERASE_PATH = '/account/profiles/call_ai_erase_api';

let h: Harness;
let dir = '';

/** Width and height from a JPEG's frame header. */
function jpegSize(bytes: Buffer): { width: number; height: number } {
  let pos = 2;
  while (pos + 9 < bytes.length) {
    assert.equal(bytes[pos], 0xff, `a marker at ${pos}`);
    const marker = bytes[pos + 1]!;
    if (marker >= 0xc0 && marker <= 0xc3)
      return { height: bytes.readUInt16BE(pos + 5), width: bytes.readUInt16BE(pos + 7) };
    pos += 2 + bytes.readUInt16BE(pos + 2);
  }
  throw new Error('no frame header in the JPEG');
}

/** The JPEG with an EXIF block (big-endian TIFF, one entry: orientation) right after its start marker. */
function withOrientation(jpeg: Buffer, orientation: number): Buffer {
  const tiff = Buffer.alloc(8 + 2 + 12 + 4);
  tiff.write('MM', 0, 'latin1');
  tiff.writeUInt16BE(42, 2);
  tiff.writeUInt32BE(8, 4);
  tiff.writeUInt16BE(1, 8);
  tiff.writeUInt16BE(0x0112, 10); // orientation
  tiff.writeUInt16BE(3, 12); // SHORT
  tiff.writeUInt32BE(1, 14);
  tiff.writeUInt16BE(orientation, 18);
  const exif = Buffer.concat([Buffer.from('Exif\0\0', 'latin1'), tiff]);
  const header = Buffer.alloc(4);
  header.writeUInt16BE(0xffe1, 0);
  header.writeUInt16BE(exif.length + 2, 2);
  return Buffer.concat([jpeg.subarray(0, 2), header, exif, jpeg.subarray(2)]);
}

describe('smart erase with a rotated phone picture', () => {
  before(async () => {
    h = await Harness.start();
    dir = mkdtempSync(join(tmpdir(), 'lumora-orientation-'));
    const res = await fetch(`${h.servicesUrl}/account/accounts/native_login`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ email_or_phone: 'demo@example.com', code: '123456' }),
    });
    const reply = (await res.json()) as { token?: string; data?: { token?: string } };
    await h.writeStore('token', reply.token ?? reply.data?.token ?? '');
    await openSmartErase(h);
  });

  after(async () => {
    await h?.close();
    if (dir) rmSync(dir, { recursive: true, force: true });
  });

  it('a JPEG with EXIF orientation 6 is shown and sent upright', async () => {
    const page = h.page('main');
    const stored = Buffer.from(
      await page.evaluate(() => {
        const canvas = document.createElement('canvas');
        canvas.width = 40;
        canvas.height = 20;
        const ctx = canvas.getContext('2d')!;
        ctx.fillStyle = '#ff0000';
        ctx.fillRect(0, 0, 20, 20);
        ctx.fillStyle = '#0000ff';
        ctx.fillRect(20, 0, 20, 20);
        return canvas.toDataURL('image/jpeg', 0.95).split(',')[1]!;
      }),
      'base64',
    );
    assert.deepEqual(jpegSize(stored), { width: 40, height: 20 }, 'stored sideways: wider than high');
    const file = join(dir, 'phone.jpg');
    writeFileSync(file, withOrientation(stored, 6));

    const input = (await page.$('#erase-file-input')) as ElementHandle<HTMLInputElement>;
    await input.uploadFile(file);
    await waitFor(
      'the picture on the canvas',
      async () => (await page.$eval('[data-history]', (el) => el.getAttribute('data-history'))) === '1',
      { timeoutMs: 15_000 },
    );

    // Paint a stroke and erase.
    const box = await (await page.$('[data-canvas]'))!.boundingBox();
    assert.ok(box, 'the canvas is on screen');
    await page.mouse.move(box.x + box.width / 2, box.y + box.height * 0.2);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height * 0.8, { steps: 10 });
    await page.mouse.up();
    await waitFor(
      'the stroke',
      async () => (await page.$eval('[data-canvas]', (el) => el.getAttribute('data-strokes'))) === '1',
    );
    // Shown upright: the canvas is higher than wide, as the picture is.
    assert.ok(box.height > box.width, `the canvas shows the picture upright (${box.width} x ${box.height})`);
    await page.click('#erase-run');
    let sent: { body: string }[] = [];
    await waitFor(
      'the erase request',
      async () => {
        const all = (await (await fetch(`${h.servicesAdminUrl}/requests?service=account`)).json()) as {
          path: string;
          body: string;
        }[];
        sent = all.filter((r) => r.path === ERASE_PATH);
        return sent.length > 0;
      },
      { timeoutMs: 15_000 },
    );
    const image = (JSON.parse(sent[0]!.body) as { image: string }).image;
    const bytes = Buffer.from(image.slice(image.indexOf(',') + 1), 'base64');
    assert.deepEqual(jpegSize(bytes), { width: 20, height: 40 }, 'the service gets the picture upright');
    // Turned clockwise: the red left half is now the top, the blue right half the bottom.
    const [top, bottom] = await page.evaluate(async (b64: string) => {
      const img = new Image();
      img.src = `data:image/jpeg;base64,${b64}`;
      await img.decode();
      const canvas = document.createElement('canvas');
      canvas.width = img.naturalWidth;
      canvas.height = img.naturalHeight;
      const ctx = canvas.getContext('2d')!;
      ctx.drawImage(img, 0, 0);
      // No named helper here: the page gets this function's text alone.
      return [
        [10, 5],
        [10, 35],
      ].map(([x, y]) => Array.from(ctx.getImageData(x!, y!, 1, 1).data.slice(0, 3)));
    }, bytes.toString('base64'));
    assert.ok(top![0]! > 200 && top![2]! < 60, `red at the top: ${top}`);
    assert.ok(bottom![2]! > 200 && bottom![0]! < 60, `blue at the bottom: ${bottom}`);
    await h.screenshot('main', 'smart-erase-rotated-phone-picture');
  });
});
