// Double actions in the real host: a double Enter in a new folder's name
// creates it once with no alert, a double click on the slide upload's "确认"
// uploads the slide once (the stand-in material service records what it
// received), and a double click on a personal card's insert icon sends one
// "07" to the add-in.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { Harness } from '../src/harness.js';
import { chooseOption } from '../src/menus.js';
import { openMainPage, serviceMark, serviceRequests, signInThroughStore } from '../src/material.js';
import { waitFor } from '../src/wait.js';

let h: Harness;
const alerts: string[] = [];
const uploads = (r: { path: string }) => /\/space_personal\/\d+\/upload_file\/$/.test(r.path);

describe('double actions', () => {
  before(async () => {
    h = await Harness.start();
    h.page('main').on('dialog', (d) => {
      alerts.push(d.message());
      void d.dismiss();
    });
    await signInThroughStore(h);
  });

  after(async () => {
    await h?.close();
  });

  it('a double Enter creates one folder; a double click on the slide upload "确认" uploads once', async () => {
    const page = h.page('main');
    await openMainPage(h, '6', 'PersonalSpace');
    await page.click('[data-testid="add-folder"]');
    await page.waitForSelector('[data-testid="folder-name-input"]', { visible: true });
    await page.type('[data-testid="folder-name-input"]', 'Slides');
    const created = await serviceMark(h);
    // Enter twice, as a person pressing it impatiently does.
    await page.keyboard.press('Enter');
    await page.keyboard.press('Enter');
    await page.waitForSelector('[data-folder-id]', { timeout: 10_000 });
    // The dialog fades out before it is removed; until then it takes the clicks.
    await page.waitForSelector('[data-testid="folder-name-input"]', { hidden: true });
    await page.keyboard.press('Enter');
    await new Promise((r) => setTimeout(r, 1000));
    const creates = (await serviceRequests(h, 'material', created)).filter((r) => r.path.endsWith('/create_folder/'));
    assert.equal(creates.length, 1, `create_folder requests: ${creates.length}`);
    assert.deepEqual(alerts, [], 'no alert');
    assert.equal((await page.$$('[data-folder-id]')).length, 1);
    // The last Enter landed on the new folder, which the focus moved to: the name popover stays closed.
    assert.equal(await page.$('[data-testid="folder-name-input"]'), null, 'the name popover did not open again');
    assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('data-folder-id') !== null), true);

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

  it('a double click on a personal card\'s insert icon sends one "07"', async () => {
    const page = h.page('main');
    await openMainPage(h, '6', 'PersonalSpace');
    await page.waitForSelector('[data-folder-id]', { timeout: 10_000 });
    await page.click('[data-folder-id]');
    const card = await page.waitForSelector('[data-item-id]', { timeout: 10_000 });
    assert.ok(card);
    await page.waitForSelector('[data-item-id] [data-image-state="loaded"]', { timeout: 10_000 });
    const since = await h.mark();
    await card.hover();
    await page.click('[data-item-id] [data-testid="item-insert"]', { count: 2 });
    await h.waitForReceived((m) => m.kind === 'page' && m.text.startsWith('07'), { since, what: 'the insertion' });
    await page.waitForSelector('[data-download-notice]', { timeout: 15_000 });
    await new Promise((r) => setTimeout(r, 1000));
    const sent = (await h.received(since)).filter((m) => m.kind === 'page' && m.text.startsWith('07'));
    assert.equal(sent.length, 1, `insertions sent: ${JSON.stringify(sent.map((m) => m.text))}`);
    assert.match(sent[0]!.text, /\?width=[1-9]\d*&height=[1-9]\d*$/);
  });
});
