// The online material browser in the real host, against the stand-in
// material service and the add-in simulator: opening it from the add-in,
// category messages, paging, insertion into the virtual slide, favourites.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { Harness } from '../src/harness.js';
import {
  openMainPage,
  serviceMark,
  serviceRequests,
  signInThroughStore,
  simulatorSlide,
  waitForServiceRequest,
} from '../src/material.js';
import { clipboardText } from '../src/clipboard.js';
import { waitFor } from '../src/wait.js';

let h: Harness;
const pageErrors: string[] = [];

const listing = (r: { method: string; path: string }) => r.method === 'GET' && r.path.endsWith('/released_mtls/');

async function cardIds(): Promise<number[]> {
  return h
    .page('main')
    .$$eval('[data-material-id]', (els) => els.map((e) => Number((e as HTMLElement).dataset.materialId)));
}

async function waitForCards(what: string, check: (ids: number[]) => boolean): Promise<number[]> {
  let ids: number[] = [];
  await waitFor(
    what,
    async () => {
      ids = await cardIds();
      return check(ids);
    },
    { timeoutMs: 15_000, describe: async () => `cards ${JSON.stringify(await cardIds())}` },
  );
  return ids;
}

/** Hovers a card (so its bar shows) and clicks one of its bar buttons. */
async function clickOnCard(id: number, testId: string): Promise<void> {
  const page = h.page('main');
  const card = `[data-material-id="${id}"]`;
  await page.hover(card);
  await page.click(`${card} [data-testid="${testId}"]`);
}

describe('online material browser', () => {
  before(async () => {
    h = await Harness.start();
    h.page('main').on('pageerror', (e) => pageErrors.push(String(e)));
    await signInThroughStore(h);
  });

  after(async () => {
    await h?.close();
  });

  it("opens on the add-in's route message and lists subjects=LIFE", async () => {
    const since = await serviceMark(h);
    await openMainPage(h, 'online_material', 'OnlineMaterial');
    const first = await waitForServiceRequest(h, 'material', listing, { since, what: 'the first listing request' });
    assert.deepEqual(first.query, { subjects: 'LIFE' });
    assert.equal(first.headers.authorization, undefined, 'the listing is asked for without a token');
    const ids = await waitForCards('the first page of cards', (x) => x.length >= 20);
    assert.equal(ids.length, 20);
    await h.page('main').waitForSelector('[data-category="L_CT"]');
    await h.screenshot('main', 'material-browser');
  });

  it('reloads with the category of an add-in message, once', async () => {
    const since = await serviceMark(h);
    const before = await cardIds();
    await h.sendToPages('1catalog');
    const req = await waitForServiceRequest(h, 'material', listing, { since, what: 'the category listing' });
    assert.deepEqual(req.query, { subjects: 'LIFE', categories: 'L_P' });
    await waitForCards('the protein cards', (ids) => ids.length > 0 && ids.join() !== before.join());
    await h.sendToPages('1catalog');
    await new Promise((r) => setTimeout(r, 1000));
    const again = (await (await fetch(`${h.servicesAdminUrl}/requests?service=material&since=${since}`)).json()) as {
      method: string;
      path: string;
    }[];
    assert.equal(again.filter(listing).length, 1, 'a repeated digit changes nothing');
    assert.equal(
      await h.page('main').$eval('[data-category="L_P"]', (e) => e.classList.contains('Mui-selected')),
      true,
    );
  });

  it('loads the next page when the grid is scrolled to the bottom', async () => {
    await h.sendToPages('0catalog');
    await waitFor('the cell listing', async () => (await cardIds()).length === 20, { timeoutMs: 15_000 });
    const since = await serviceMark(h);
    await h.page('main').$eval('[data-testid="material-grid"]', (el) => el.scrollTo(0, el.scrollHeight));
    const next = await waitForServiceRequest(h, 'material', listing, { since, what: 'the second page' });
    assert.deepEqual(next.query, { subjects: 'LIFE', categories: 'L_CT', page: '2' });
    await waitForCards('forty cards', (ids) => ids.length > 20);
  });

  it('inserts a material: "07" with its size, the success notice, the picture on the slide and the count', async () => {
    const page = h.page('main');
    await page.$eval('[data-testid="material-grid"]', (el) => el.scrollTo(0, 0));
    const [id] = await cardIds();
    assert.ok(id);
    const since = await h.mark();
    const servicesSince = await serviceMark(h);
    await clickOnCard(id, 'insert-button');

    const sent = await h.waitForReceived((m) => m.kind === 'page' && m.text.startsWith('07'), {
      since,
      what: 'the insertion request',
    });
    // The size sent is the natural size of the card's loaded preview (or the record's before it loads).
    const preview = await page.$eval(`[data-material-id="${id}"] img`, (img) => {
      const i = img as HTMLImageElement;
      return { width: i.naturalWidth, height: i.naturalHeight, loaded: i.complete && i.naturalWidth > 0 };
    });
    assert.ok(preview.loaded, 'the preview has loaded');
    assert.match(
      sent.text,
      new RegExp(
        `^07http://127\\.0\\.0\\.1:\\d+/material/media/mtl/${id}/file\\.(svg|png)\\?width=${preview.width}&height=${preview.height}$`,
      ),
    );
    // The add-in's answer clears the overlay at once, while its notice is still up.
    await page.waitForSelector('[data-download-notice="inserted"]', { timeout: 15_000 });
    assert.equal(await page.$eval('[data-testid="busy-overlay"]', (e) => e.getAttribute('data-open')), 'false');
    await h.screenshot('main', 'material-inserted');

    const slide = await simulatorSlide(h);
    const shown = slide.images.find((img) => sent.text.slice(2).startsWith(img.location));
    assert.ok(shown && shown.mediaId !== null, `the picture is on the slide: ${JSON.stringify(slide.images)}`);
    assert.deepEqual([shown.width, shown.height], [preview.width, preview.height], 'the add-in got that size');
    await waitForServiceRequest(
      h,
      'material',
      (r) => r.method === 'POST' && r.path.endsWith('/increment_download_count') && r.query.id === String(id),
      { since: servicesSince, what: 'the download count' },
    );
  });

  it('closes the outcome notice on time while the window has no focus; the overlay went with the answer', async () => {
    const page = h.page('main');
    const [id] = await cardIds();
    assert.ok(id);
    // Let an earlier notice go first.
    await page.waitForSelector('[data-download-notice]', { hidden: true, timeout: 10_000 });
    await clickOnCard(id, 'insert-button');
    await page.waitForSelector('[data-download-notice="inserted"]', { visible: true, timeout: 15_000 });
    assert.equal(await page.$eval('[data-testid="busy-overlay"]', (e) => e.getAttribute('data-open')), 'false');
    // The user goes elsewhere: the add-in shows the secondary window, which takes the focus.
    await h.sendToHost('01');
    await h.waitForVisibility('secondary', 'visible');
    await waitFor('the main window to lose the focus', async () => !(await page.evaluate(() => document.hasFocus())), {
      timeoutMs: 10_000,
    });
    // The notice closes after its 2 s although the window has no focus.
    await page.waitForSelector('[data-download-notice]', { hidden: true, timeout: 6_000 });
    assert.equal(await page.evaluate(() => document.hasFocus()), false, 'still without focus');
    await h.sendToHost('00');
  });

  it('copies the "How to cite" text of the details in one click', async () => {
    const page = h.page('main');
    const [id] = await cardIds();
    assert.ok(id);
    await page.click(`[data-material-id="${id}"]`);
    await page.waitForSelector('[data-testid="material-popover"] [data-testid="copy-citation"]', { visible: true });
    const citation = await page.$eval('[data-testid="citation-text"]', (e) => e.textContent ?? '');
    const licence = await page.$eval('[data-testid="licence-chip"]', (e) => e.textContent ?? '');
    assert.ok(citation.includes(licence) && citation.includes(String(id)), `the citation: ${citation}`);
    await page.click('[data-testid="copy-citation"]');
    await waitFor('the citation on the clipboard', async () => {
      return (await clipboardText()) === citation;
    });
    await h.screenshot('main', 'material-citation');
    await page.mouse.move(5, 460);
    await page.mouse.move(2, 462);
    await page.waitForSelector('[data-testid="material-popover"]', { hidden: true, timeout: 10_000 });
  });

  it('opens the details over a card and closes it when the pointer leaves', async () => {
    const page = h.page('main');
    const [id] = await cardIds();
    assert.ok(id);
    await page.click(`[data-material-id="${id}"]`);
    await page.waitForSelector('[data-testid="material-popover"]', { visible: true });
    await page.waitForSelector('[data-testid="material-popover"] [data-image-state="loaded"]', { timeout: 10_000 });
    const name = await page.$eval('[data-testid="popover-name"]', (e) => e.textContent ?? '');
    assert.ok(name.length > 0);
    await h.screenshot('main', 'material-popover');
    await page.mouse.move(5, 460);
    await page.mouse.move(2, 462);
    await page.waitForSelector('[data-testid="material-popover"]', { hidden: true, timeout: 10_000 });
  });

  it('marks a material as favourite, lists it under My Favorite, and unmarks it', async () => {
    const page = h.page('main');
    const [id] = await cardIds();
    assert.ok(id);
    const heart = `[data-material-id="${id}"] [data-testid="favourite-toggle"]`;
    const since = await serviceMark(h);
    await clickOnCard(id, 'favourite-toggle');
    await waitForServiceRequest(h, 'material', (r) => r.method === 'POST' && r.path.endsWith('/fav_mtls/'), { since });
    await waitFor('the red heart', () => page.$eval(heart, (e) => e.getAttribute('aria-pressed') === 'true'));

    await page.click('[data-testid="favourites-button"]');
    await waitForCards('the favourites view', (ids) => ids.length === 1 && ids[0] === id);

    await clickOnCard(id, 'favourite-toggle');
    await waitForServiceRequest(h, 'material', (r) => r.method === 'DELETE' && /\/fav_mtls\/\d+\/$/.test(r.path), {
      since,
    });
    await page.waitForSelector('[data-state="empty"]', { timeout: 10_000 });
    await h.screenshot('main', 'material-no-favourites');
  });

  it('asks a slow service for the first page a bounded number of times, then shows the error with a retry', async () => {
    // Every first-page request of the next five answers after 4 s: each loses its 3-second race.
    await fetch(`${h.servicesAdminUrl}/inject`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ path: '/material/released_mtls/', delayMs: 4000, times: 5 }),
    });
    const since = await serviceMark(h);
    const page = h.page('main');
    // A choice in the side bar (it also leaves the favourites view an earlier step may have left open).
    await page.click('[data-category="L_NA"]');
    await page.waitForSelector('[data-testid="material-grid"] [data-state="error"]', { timeout: 40_000 });
    const asked = (await serviceRequests(h, 'material', since)).filter(listing);
    assert.equal(asked.length, 5, 'five tries, no more');
    assert.ok(
      asked.every((r) => r.query.categories === 'L_NA'),
      'only the current filter is asked for',
    );
    await h.screenshot('main', 'material-slow-service');
    await page.click('[data-testid="material-grid"] [data-state="error"] button');
    await waitForCards('the nucleic-acid cards after the retry', (ids) => ids.length > 0);
  });

  it('raised no page error', () => {
    assert.deepEqual(pageErrors, []);
  });
});
