// Smart erase in the real host: the simulator's selected-shape picture is
// loaded, painted over with the mouse and erased three times by the stand-in
// eraser, each time on the latest result; the original, the result and a
// small copy are saved through the host's real save dialog and the add-in
// puts each saved file on its slide.

import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { Harness } from '../src/harness.js';
import { decodePng, pngSize } from '../src/png.js';
import { answerFileDialog } from '../src/saveDialog.js';
import { openSmartErase } from '../src/smartErase.js';
import { waitFor } from '../src/wait.js';

let h: Harness;
let token = '';

const ERASE_PATH = '/account/profiles/call_ai_erase_api';
// The save dialog's title, in the page's language (Chinese here).
const SAVE_TITLE = '保存图片';
const MASK_RGBA = [255, 255, 0, 128];

interface ReceivedRequest {
  seq: number;
  path: string;
  headers: Record<string, string>;
  body: string;
}

interface EraseBody {
  image: string;
  mask: string;
}

async function json<T>(url: string, init?: RequestInit): Promise<T> {
  const res = await fetch(url, init);
  const text = await res.text();
  if (!res.ok) throw new Error(`${url}: ${res.status} ${text}`);
  return JSON.parse(text) as T;
}

async function eraseRequests(): Promise<ReceivedRequest[]> {
  const all = await json<ReceivedRequest[]>(`${h.servicesAdminUrl}/requests?service=account`);
  return all.filter((r) => r.path === ERASE_PATH);
}

/** What the stand-in eraser answers for one request body (it is deterministic). */
async function eraseDirectly(body: EraseBody): Promise<string> {
  const reply = await json<{ data: { state: number; image: string } }>(`${h.servicesUrl}${ERASE_PATH}`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', Authorization: `Token ${token}` },
    body: JSON.stringify(body),
  });
  assert.equal(reply.data.state, 1);
  return reply.data.image;
}

const page = () => h.page('main');
const attr = (name: string) =>
  page().$eval('[data-page="SmartErase"]', (el, n) => el.getAttribute(n), name) as Promise<string | null>;

async function waitForAttr(name: string, value: string, what: string, timeoutMs = 20_000): Promise<void> {
  await waitFor(what, async () => (await attr(name)) === value, {
    timeoutMs,
    describe: async () => `${name}=${await attr(name)}`,
  });
}

async function noticeText(): Promise<string> {
  return page().$eval('#erase-notice', (el) => el.textContent ?? '');
}

async function waitForNotice(expected: string): Promise<void> {
  await waitFor(
    `the notice "${expected}"`,
    async () => (await page().$('#erase-notice')) !== null && (await noticeText()) === expected,
    { timeoutMs: 10_000, describe: async () => ((await page().$('#erase-notice')) ? await noticeText() : 'none') },
  );
}

async function strokeCount(): Promise<number> {
  return Number(await page().$eval('[data-canvas]', (el) => el.getAttribute('data-strokes')));
}

/** Drags with the left button from (x0, y0) to (x1, y1), in canvas pixels. */
async function paint(x0: number, y0: number, x1: number, y1: number): Promise<void> {
  const box = await (await page().$('[data-canvas]'))!.boundingBox();
  assert.ok(box, 'the canvas is on screen');
  const before = await strokeCount();
  await page().mouse.move(box.x + x0, box.y + y0);
  await page().mouse.down();
  await page().mouse.move(box.x + x1, box.y + y1, { steps: 12 });
  await page().mouse.up();
  await waitFor('the stroke to be recorded', async () => (await strokeCount()) === before + 1);
}

async function erase(expectedHistory: number): Promise<void> {
  await page().click('#erase-run');
  await waitForAttr('data-history', String(expectedHistory), `history of ${expectedHistory} pictures`);
  await waitForAttr('data-busy', '0', 'the busy overlay to go');
}

describe('smart erase', () => {
  before(async () => {
    h = await Harness.start();
    // Sign in with the development code; the page reads the token from the store.
    const signIn = await json<{ token: string }>(`${h.servicesUrl}/account/accounts/native_login`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ email_or_phone: 'demo@example.com', code: '123456' }),
    });
    token = signIn.token;
    await h.writeStore('token', token);
    await openSmartErase(h);
  });

  after(async () => {
    await h?.close();
  });

  it('loads the selected shape, paints, and erases three times on the latest result each time', async () => {
    const since = await h.mark();
    await page().click('#erase-use-shape');
    await h.waitForReceived((m) => m.kind === 'page' && m.text === '01', { since, what: '"01" from the page' });
    // The simulator's shape picture is 240 x 180.
    await page().waitForSelector('[data-canvas="560x420"]', { timeout: 15_000 });
    assert.equal(await attr('data-history'), '1');

    const strokes: [number, number, number, number][] = [
      [60, 80, 240, 120],
      [300, 300, 420, 200],
      [100, 350, 120, 360],
    ];
    for (let i = 0; i < 3; i++) {
      await paint(...strokes[i]!);
      if (i === 0) await h.screenshot('main', 'smart-erase-painted');
      await erase(i + 2);
      await waitForNotice('图片擦除成功。');
      assert.equal(await strokeCount(), 0, 'strokes are cleared after a reply');
    }
    await h.screenshot('main', 'smart-erase-erased');

    const sent = await eraseRequests();
    assert.equal(sent.length, 3);
    const bodies = sent.map((r) => JSON.parse(r.body) as EraseBody);
    for (const [i, r] of sent.entries()) {
      assert.equal(r.headers['authorization'], `Token ${token}`);
      assert.equal(r.headers['content-type'], 'application/json');
      // The page sends no language; Qt's network layer adds its own default ("en,*") to every request.
      assert.notEqual(r.headers['accept-language'], 'zh', 'the erase request carries no page language');
      // The mask: canvas size, painted pixels in the stroke colour, the rest transparent.
      const mask = decodePng(Buffer.from(bodies[i]!.mask, 'base64'));
      assert.deepEqual({ width: mask.width, height: mask.height }, { width: 560, height: 420 });
      let painted = 0;
      for (let p = 0; p < mask.width * mask.height; p++) {
        const px = Array.from(mask.data.subarray(p * 4, p * 4 + 4));
        if (px[3] === 0) continue;
        assert.deepEqual(px, MASK_RGBA, `mask ${i + 1} pixel ${p}`);
        painted++;
      }
      assert.ok(painted > 200, `mask ${i + 1} has paint (${painted} pixels)`);
      const [x0, y0] = strokes[i]!;
      const at = (Math.round(y0) * mask.width + Math.round(x0)) * 4;
      assert.equal(mask.data[at + 3], 128, `mask ${i + 1} is painted where the stroke began`);
    }
    // Each erase starts from the previous result, exactly as the eraser sent it.
    assert.equal(pngSize(Buffer.from(bodies[0]!.image, 'base64')).width, 240);
    for (let i = 1; i < 3; i++) {
      assert.equal(bodies[i]!.image, await eraseDirectly(bodies[i - 1]!), `erase ${i + 1} works on result ${i}`);
    }

    // After the reply, redo brings the last mask's strokes back.
    await page().click('#erase-redo');
    await waitFor('redo to restore the stroke', async () => (await strokeCount()) === 1);
    await page().keyboard.down('Control');
    await page().keyboard.press('z');
    await page().keyboard.up('Control');
    await waitFor('Ctrl+Z to undo it', async () => (await strokeCount()) === 0);
  });

  it('saves the original as loaded, the result as lossless PNG and a small JPEG copy; the add-in puts each on its slide', async () => {
    const bodies = (await eraseRequests()).map((r) => JSON.parse(r.body) as EraseBody);
    const latest = Buffer.from(await eraseDirectly(bodies[2]!), 'base64');
    const shape = (await h.messages()).find((m) => m.dir === 'out' && /^0\//.test(m.text))?.text.slice(1);
    assert.ok(shape, 'the simulator answered with its shape picture');
    const loaded = readFileSync(shape);

    const original = join(h.hostDir, 'loaded-original.png');
    let since = await h.mark();
    await page().click('#erase-save-original');
    await answerFileDialog(SAVE_TITLE, original);
    await waitForNotice(`图片已保存在: ${original}`);
    assert.deepEqual(readFileSync(original), loaded, '"下载原图" writes the picture as it was loaded');
    await h.waitForReceived((m) => m.kind === 'page' && m.text === `0h${original}`, {
      since,
      what: '"0h" + the saved original',
    });

    const result = join(h.hostDir, 'erased-result.png');
    since = await h.mark();
    await page().click('#erase-save-png');
    await answerFileDialog(SAVE_TITLE, result);
    await waitForNotice(`图片已保存在: ${result}`);
    assert.ok(existsSync(result));
    assert.deepEqual(readFileSync(result), latest, 'the PNG result is written as it is, under the chosen name');
    await h.waitForReceived((m) => m.kind === 'page' && m.text === `0h${result}`, {
      since,
      what: '"0h" + the saved path',
    });

    const small = join(h.hostDir, 'erased-small.jpg');
    since = await h.mark();
    await page().click('#erase-save-small');
    await answerFileDialog(SAVE_TITLE, small);
    await waitForNotice(`图片已保存在: ${small}`);
    const jpeg = readFileSync(small);
    assert.deepEqual([...jpeg.subarray(0, 3)], [0xff, 0xd8, 0xff], 'the small copy is a JPEG');
    assert.ok(jpeg.length < latest.length * 4, 'the small copy is small');
    await h.waitForReceived((m) => m.kind === 'page' && m.text === `0h${small}`, { since, what: '"0h" + small path' });

    const slide = await json<{
      images: { source: string; location: string; mediaId: number | null; error?: string }[];
    }>(`${h.adminUrl}/slide`);
    const shown = slide.images.filter((i) => i.source === 'file').map((i) => [i.location, i.mediaId !== null, i.error]);
    assert.deepEqual(shown, [
      [original, true, undefined],
      [result, true, undefined],
      [small, true, undefined],
    ]);
    await h.screenshot('main', 'smart-erase-saved');
  });

  it('shows the refusal of an overloaded service and keeps the picture; redo brings the strokes back', async () => {
    await json(`${h.servicesAdminUrl}/inject`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ path: ERASE_PATH, status: 429, body: { code: 429, detail: 'slow down' }, times: 1 }),
    });
    await paint(200, 200, 260, 240);
    await page().click('#erase-run');
    await waitForNotice('请求过于频繁，请稍后再试。');
    await waitForAttr('data-busy', '0', 'the busy overlay to go');
    assert.equal(await attr('data-history'), '4');
    assert.equal(await strokeCount(), 0);
    await page().click('#erase-redo');
    await waitFor('redo to restore the stroke', async () => (await strokeCount()) === 1);

    // The trash button empties the area and a new load starts a new history.
    await page().click('#erase-remove');
    await page().waitForSelector('#erase-use-shape', { timeout: 5_000 });
    assert.equal(await attr('data-history'), '0');
    await h.screenshot('main', 'smart-erase-empty');
    await page().click('#erase-use-shape');
    await page().waitForSelector('[data-canvas="560x420"]', { timeout: 15_000 });
    assert.equal(await attr('data-history'), '1');
    assert.equal(await strokeCount(), 0);
  });
  it('holds a slide picture that arrives during an erase, shows the result, and asks before replacing it', async () => {
    // The add-in's last shape answer: the same message arrives again, unasked, while the next erase runs.
    const shape = (await h.messages()).filter((m) => m.dir === 'out' && /^0\//.test(m.text)).at(-1)?.text;
    assert.ok(shape, 'the simulator has answered with a shape picture');
    await json(`${h.servicesAdminUrl}/inject`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ path: ERASE_PATH, delayMs: 3000, times: 1 }),
    });
    await paint(150, 150, 260, 200);
    const before = Number(await attr('data-history'));
    await page().click('#erase-run');
    await waitForAttr('data-busy', '1', 'the erase to run');
    await h.sendToPages(shape);
    await waitForAttr('data-busy', '0', 'the erase to settle');
    // The paid-for result is shown, and the user is asked about the waiting picture.
    await waitForNotice('图片擦除成功。');
    assert.equal(await attr('data-history'), String(before + 1));
    await page().waitForSelector('#erase-keep-picture', { visible: true, timeout: 10_000 });
    await h.screenshot('main', 'smart-erase-waiting-picture');
    await page().click('#erase-keep-picture');
    await waitFor('the question to go', async () => (await page().$('#erase-keep-picture')) === null);
    assert.equal(await attr('data-history'), String(before + 1), 'the result stays');
  });

  it('zooms in about the pointer as the wheel rolls up, pans with the wheel button; the mask follows the picture', async () => {
    const before = (await eraseRequests()).length;
    const box = (await (await page().$('[data-canvas]'))!.boundingBox())!;
    const at = (x: number, y: number) => ({ x: box.x + x, y: box.y + y });
    // Roll the wheel up to the limit (3x) about the canvas centre (280, 210); a notch at a time.
    await page().mouse.move(at(280, 210).x, at(280, 210).y);
    for (let i = 0; i < 10; i++) await page().mouse.wheel({ deltaY: -100 });
    const scale = () =>
      page().evaluate(() => {
        const stages = (window as unknown as { Konva: { stages: { scaleX(): number }[] } }).Konva.stages;
        return stages[stages.length - 1]!.scaleX();
      });
    await waitFor('the view to reach 3x', async () => (await scale()) === 3);
    // Screen x 310..340 at y 210 is content x 290..300 at y 210.
    await paint(310, 210, 340, 210);
    // Move the view 90 screen pixels left: screen (280, 270) is now content (310, 230).
    await page().mouse.move(at(280, 210).x, at(280, 210).y);
    await page().mouse.down({ button: 'middle' });
    await page().mouse.move(at(190, 210).x, at(190, 210).y, { steps: 6 });
    await page().mouse.up({ button: 'middle' });
    await paint(280, 270, 280, 270);
    await erase(2);
    assert.equal(await scale(), 1, 'the view is back at scale 1 after the mask export');

    const sent = await eraseRequests();
    assert.equal(sent.length, before + 1);
    const mask = decodePng(Buffer.from((JSON.parse(sent[sent.length - 1]!.body) as EraseBody).mask, 'base64'));
    const alpha = (x: number, y: number) => mask.data[(y * mask.width + x) * 4 + 3];
    for (const [x, y] of [
      [290, 210],
      [300, 210],
      [295, 205],
      [310, 230],
    ] as const)
      assert.equal(alpha(x, y), 128, `painted at content (${x}, ${y})`);
    for (const [x, y] of [
      [325, 210], // where the first stroke was on screen, not where it lands on the picture
      [280, 270],
      [265, 210],
      [335, 230],
    ] as const)
      assert.equal(alpha(x, y), 0, `not painted at content (${x}, ${y})`);
  });
});
