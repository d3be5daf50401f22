// The personal space and the slide upload page in the real host, against the
// stand-in material service and the add-in simulator: folders, uploading the
// selected slide, and inserting it again.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import type { ElementHandle } from 'puppeteer-core';
import { Harness } from '../src/harness.js';
import { chooseOption } from '../src/menus.js';
import { openMainPage, serviceMark, signInThroughStore, waitForServiceRequest } from '../src/material.js';
import { waitFor } from '../src/wait.js';

let h: Harness;
const pageErrors: string[] = [];

async function folderNames(): Promise<string[]> {
  return h.page('main').$$eval('[data-testid="folder-name"]', (els) => els.map((e) => e.textContent ?? ''));
}

async function waitForFolders(expected: string[]): Promise<void> {
  await waitFor(
    `folders ${JSON.stringify(expected)}`,
    async () => (await folderNames()).join('|') === expected.join('|'),
    {
      timeoutMs: 10_000,
      describe: async () => JSON.stringify(await folderNames()),
    },
  );
}

async function selectedFolder(): Promise<string | null> {
  return h.page('main').evaluate(() => document.querySelector('[data-folder-id].Mui-selected')?.textContent ?? null);
}

async function typeInto(selector: string, text: string): Promise<void> {
  const page = h.page('main');
  await page.click(selector, { clickCount: 3 });
  await page.keyboard.press('Backspace');
  await page.type(selector, text);
}

async function nameFolder(name: string): Promise<void> {
  const page = h.page('main');
  await page.waitForSelector('[data-testid="folder-name-input"]', { visible: true });
  await typeInto('[data-testid="folder-name-input"]', name);
  await page.click('[data-testid="folder-name-confirm"]');
  // The dialog fades out before it is removed; until then its backdrop takes
  // the clicks meant for the folder list.
  await page.waitForSelector('[data-testid="folder-name-input"]', { hidden: true });
}

async function folderMenu(name: string, entry: 'folder-rename' | 'folder-delete'): Promise<void> {
  const page = h.page('main');
  // The list re-renders as queries settle, so the row is looked up afresh
  // right before the click rather than kept from an earlier query.
  const row = await page.waitForFunction(
    (wanted) => Array.from(document.querySelectorAll('[data-folder-id]')).find((e) => e.textContent === wanted) ?? null,
    {},
    name,
  );
  const el = row.asElement() as ElementHandle<Element> | null;
  assert.ok(el, `folder ${name} is listed`);
  await el.click({ button: 'right' });
  await page.waitForSelector(`[data-testid="${entry}"]`, { visible: true });
  await page.click(`[data-testid="${entry}"]`);
}

describe('personal space', () => {
  before(async () => {
    h = await Harness.start();
    h.page('main').on('pageerror', (e) => pageErrors.push(String(e)));
    h.page('main').on('dialog', (d) => {
      pageErrors.push(`unexpected alert: ${d.message()}`);
      void d.dismiss();
    });
    await signInThroughStore(h);
  });

  after(async () => {
    await h?.close();
  });

  it('opens with the usage and no folders', async () => {
    await openMainPage(h, '6', 'PersonalSpace');
    await waitFor(
      'the usage line',
      async () => (await h.page('main').$eval('[data-testid="usage"]', (e) => e.textContent)) === '空间用量：0 / 500MB',
    );
    assert.deepEqual(await folderNames(), []);
  });

  it('creates, renames and deletes folders', async () => {
    const page = h.page('main');
    const since = await serviceMark(h);
    await page.click('[data-testid="add-folder"]');
    await nameFolder('Cells');
    await waitForFolders(['Cells']);
    assert.equal(await selectedFolder(), 'Cells');
    const created = await waitForServiceRequest(
      h,
      'material',
      (r) => r.path.endsWith('/space_personal/create_folder/'),
      {
        since,
      },
    );
    assert.deepEqual(JSON.parse(created.body), { name: 'Cells', parent_id: 0 });

    await folderMenu('Cells', 'folder-rename');
    await nameFolder('Tissues');
    await waitForFolders(['Tissues']);
    assert.equal(await selectedFolder(), 'Tissues');

    await page.click('[data-testid="add-folder"]');
    await nameFolder('Temp');
    await waitForFolders(['Tissues', 'Temp']);
    await folderMenu('Temp', 'folder-delete');
    await page.waitForSelector('[data-testid="folder-delete-confirm"]', { visible: true });
    await h.screenshot('main', 'personal-space-delete-folder');
    await page.click('[data-testid="folder-delete-confirm"]');
    await page.waitForSelector('[data-testid="folder-delete-confirm"]', { hidden: true });
    await waitForFolders(['Tissues']);
    assert.equal(await selectedFolder(), null);
    await page.waitForSelector('[data-state="empty"]');
  });

  it('uploads the selected slide from the add-in into a folder', async () => {
    const page = h.page('main');
    await page.click('[data-testid="to-upload"]');
    await page.waitForSelector('[data-page="UploadImg"]', { timeout: 15_000 });
    const since = await h.mark();
    await page.click('[data-testid="fetch-slide"]');
    await h.waitForReceived((m) => m.kind === 'page' && m.text === '0f', { since, what: 'GET_SLIDE' });
    await page.waitForSelector('[data-testid="slide-picture"]', { timeout: 10_000 });
    await typeInto('[data-testid="slide-name"]', '上皮细胞');
    await chooseOption(page, '[role="combobox"]', 'Tissues');
    await h.screenshot('main', 'upload-slide-filled');
    const servicesSince = await serviceMark(h);
    await page.click('[data-testid="upload-confirm"]');
    await page.waitForSelector('[data-upload-notice="success"]', { timeout: 15_000 });
    const upload = await waitForServiceRequest(
      h,
      'material',
      (r) => /\/space_personal\/\d+\/upload_file\/$/.test(r.path),
      {
        since: servicesSince,
      },
    );
    const body = JSON.parse(upload.body) as { data_ppt: string; data_img: string; name: string };
    assert.equal(body.name, '上皮细胞');
    assert.match(
      body.data_ppt,
      /^data:application\/vnd\.openxmlformats-officedocument\.presentationml\.presentation;base64,UEsD/,
    );
    assert.match(body.data_img, /^data:image\/png;base64,iVBORw0KGgo/);
  });

  it('lists the uploaded slide and inserts it with its file address', async () => {
    const page = h.page('main');
    await openMainPage(h, '6', 'PersonalSpace');
    await waitForFolders(['Tissues']);
    await page.click('[data-folder-id]');
    await page.waitForSelector('[data-item-id]', { timeout: 10_000 });
    const card = '[data-item-id]';
    await page.waitForSelector(`${card} [data-image-state="loaded"]`, { timeout: 10_000 });
    await page.hover(card);
    await h.screenshot('main', 'personal-space-item');
    const since = await h.mark();
    await page.click(`${card} [data-testid="item-insert"]`);
    const sent = await h.waitForReceived((m) => m.kind === 'page' && m.text.startsWith('07'), {
      since,
      what: 'the insertion of the uploaded slide',
    });
    assert.match(
      sent.text,
      /^07http:\/\/127\.0\.0\.1:\d+\/material\/media\/personal\/\d+\/file\.pptx\?width=\d+&height=\d+$/,
    );
    await page.waitForSelector('[data-download-notice="inserted"]', { timeout: 15_000 });
  });

  it('raised no page error and no alert', () => {
    assert.deepEqual(pageErrors, []);
  });
});
