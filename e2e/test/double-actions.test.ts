// A double click on the slide upload's "确认" in the real host uploads the
// slide once: the stand-in material service records what it received.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { Harness } from '../src/harness.js';
import { chooseOption } from '../src/menus.js';
import { openMainPage, serviceMark, serviceRequests, signInThroughStore } from '../src/material.js';
import { waitFor } from '../src/wait.js';

let h: Harness;
const uploads = (r: { path: string }) => /\/space_personal\/\d+\/upload_file\/$/.test(r.path);

describe('double actions', () => {
  before(async () => {
    h = await Harness.start();
    h.page('main').on('dialog', (d) => void d.dismiss());
    await signInThroughStore(h);
  });

  after(async () => {
    await h?.close();
  });

  it('a double click on the slide upload "确认" uploads once', async () => {
    const page = h.page('main');
    await openMainPage(h, '6', 'PersonalSpace');
    await page.click('[data-testid="add-folder"]');
    await page.waitForSelector('[data-testid="folder-name-input"]', { visible: true });
    await page.type('[data-testid="folder-name-input"]', 'Slides');
    await page.click('[data-testid="folder-name-confirm"]');
    await page.waitForSelector('[data-folder-id]', { timeout: 10_000 });
    // The dialog fades out before it is removed; until then it takes the clicks.
    await page.waitForSelector('[data-testid="folder-name-input"]', { hidden: true });

    await page.click('[data-testid="to-upload"]');
    await page.waitForSelector('[data-page="UploadImg"]', { timeout: 15_000 }).catch(async (e: unknown) => {
      await h.screenshot('main', 'double-actions-upload-page-missing');
      throw e;
    });
    await page.click('[data-testid="fetch-slide"]');
    await page.waitForSelector('[data-testid="slide-picture"]', { timeout: 10_000 });
    await page.type('[data-testid="slide-name"]', 'twice');
    await chooseOption(page, '[role="combobox"]', 'Slides');

    const since = await serviceMark(h);
    await page.click('[data-testid="upload-confirm"]', { count: 2 });
    await page.waitForSelector('[data-upload-notice="success"]', { timeout: 15_000 });
    await waitFor('the upload at the stand-in', async () =>
      (await serviceRequests(h, 'material', since)).some(uploads),
    );
    // A second upload would have been sent by now.
    await new Promise((r) => setTimeout(r, 2000));
    const received = (await serviceRequests(h, 'material', since)).filter(uploads);
    assert.equal(received.length, 1, `uploads received: ${received.length}`);
  });
});
