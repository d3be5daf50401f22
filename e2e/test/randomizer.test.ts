// The randomiser and smart selection in the real host, with the add-in
// simulator as the presentation: the add-in opens the pages by route, the
// requests reach it and are put into words on its console, and the selection
// states it reports drive the smart selection page.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { Harness, type LoggedMessage } from '../src/harness.js';
import { waitFor } from '../src/wait.js';

let h: Harness;
const pageErrors: string[] = [];

interface ConsoleState {
  slide: {
    randomize: { raw: string; words: string } | null;
    selection: { raw: string; words: string } | null;
  };
}

/** What the simulator's console shows (it draws the virtual slide from this). */
async function consoleState(): Promise<ConsoleState> {
  const res = await fetch(`${h.adminUrl}/state?since=0`);
  assert.equal(res.status, 200);
  return (await res.json()) as ConsoleState;
}

async function pageConnectionIds(): Promise<Set<number>> {
  return new Set((await h.connections()).filter((c) => c.kind === 'page').map((c) => c.id));
}

/**
 * Sends a route message to the pages and waits until the main window shows
 * `page` and that page's own add-in connection has greeted, so the next
 * message the add-in sends reaches it.
 */
async function openPage(routeMessage: string, page: string): Promise<void> {
  const before = await pageConnectionIds();
  const since = await h.mark();
  assert.ok((await h.sendToPages(routeMessage)) > 0, 'the simulator has page connections');
  await h.page('main').waitForSelector(`[data-page="${page}"]`, { timeout: 15_000 });
  await waitFor(
    `a new page connection of ${page} to greet`,
    async () =>
      (await h.received(since)).some((m: LoggedMessage) => m.kind === 'page' && m.text === '21' && !before.has(m.conn)),
    { timeoutMs: 15_000, describe: async () => JSON.stringify(await h.received(since)) },
  );
}

/** Presses "Check result" and answers the randomise request the simulator got, with its words. */
async function checkResult(): Promise<LoggedMessage> {
  const since = await h.mark();
  await h.page('main').click('#randomizer-run');
  return h.waitForReceived((m) => m.kind === 'page' && m.text.startsWith('02'), {
    since,
    what: 'a randomise request',
  });
}

async function typeInto(selector: string, text: string): Promise<void> {
  const page = h.page('main');
  await page.click(selector, { clickCount: 3 });
  await page.keyboard.press('Backspace');
  await page.type(selector, text);
}

const valueOf = (selector: string) => h.page('main').$eval(selector, (el) => (el as HTMLInputElement).value);
const textOf = (selector: string) => h.page('main').$eval(selector, (el) => el.textContent ?? '');
const present = (selector: string) =>
  h
    .page('main')
    .$(selector)
    .then((el) => el !== null);

describe('randomizer and smart selection', () => {
  before(async () => {
    h = await Harness.start();
    h.page('main').on('pageerror', (e) => pageErrors.push(String(e)));
    await h.sendToHost('00');
    await h.waitForVisibility('main', 'visible');
  });

  after(async () => {
    await h?.close();
  });

  it('"12" opens the randomizer; "Check result" reaches the add-in and its console puts it into words', async () => {
    await openPage('12', 'Randomizer');
    assert.match(await textOf('#randomizer-preview'), /^颜色：填充 · 全局$/);
    const start = await checkResult();
    assert.equal(start.text, '02000(0,0,100)000');
    assert.equal(start.note, 'randomise fill colour: any colour, random order');

    // A controlled border colour varying its lightness, descending and evenly spaced.
    const page = h.page('main');
    await page.click('input[name="color-type"][value="1"]');
    await page.click('input[name="color-range"][value="1"]');
    await page.waitForSelector('#randomizer-hsl-picker .react-colorful__hue');
    // By keyboard: each arrow on the hue strip moves the hue by 18 degrees; on
    // the area it moves the HSV saturation or value by 5.
    await page.focus('#randomizer-hsl-picker .react-colorful__hue [role="slider"]');
    for (let i = 0; i < 5; i++) await page.keyboard.press('ArrowRight');
    await page.focus('#randomizer-hsl-picker .react-colorful__saturation [role="slider"]');
    for (let i = 0; i < 4; i++) await page.keyboard.press('ArrowRight');
    for (let i = 0; i < 4; i++) await page.keyboard.press('ArrowDown');
    // HSV 90, 20, 80 as whole-number HSL
    assert.match(await textOf('#randomizer-preview'), /hsl\(90, 29%, 72%\)/);
    await page.click('input[name="color-variable"][value="2"]');
    await page.click('input[name="color-sort"][value="2"]');
    await page.click('input[name="color-uniform"]');
    await h.screenshot('main', 'randomizer-color-controlled');
    const controlled = await checkResult();
    assert.equal(controlled.text, '02011(90,29,72)221');
    assert.equal(
      controlled.note,
      'randomise line colour: lightness varied around HSL(90, 29, 72), descending order, evenly spaced',
    );
    assert.equal((await consoleState()).slide.randomize?.words, controlled.note);
  });

  it('orders a 400-200 size range to 200-200 and keeps typed transparencies within 0-100', async () => {
    const page = h.page('main');
    await page.click('#randomizer-tab-size');
    await typeInto('#size-min', '400');
    await typeInto('#size-range-max', '200');
    assert.match(await textOf('#randomizer-preview'), /200 – 200/);
    await h.screenshot('main', 'randomizer-size');
    const size = await checkResult();
    assert.equal(size.text, '0210(200,200)00');
    assert.equal(size.note, 'randomise size: random width, fixed height, from 200 to 200, random order');
    assert.equal(await valueOf('#size-min'), '200');

    await page.click('#randomizer-tab-transparency');
    await typeInto('#transparency-max', '500');
    assert.equal(await valueOf('#transparency-max'), '100');
    await page.click('input[name="transparency-sort"][value="1"]');
    const transparency = await checkResult();
    assert.equal(transparency.text, '024(0,100)10');
    assert.equal(
      (await consoleState()).slide.randomize?.words,
      'randomise transparency: from 0 to 100, ascending order',
    );

    // The angle maximum is sent as 360 until it is edited.
    await page.click('#randomizer-tab-angle');
    assert.equal((await checkResult()).text, '023(0,360)00');
    assert.deepEqual(pageErrors, []);
  });

  it('"13" opens smart selection behind its overlay until the add-in reports a selection', async () => {
    await openPage('13', 'SmartSelection');
    const page = h.page('main');
    assert.equal(await present('#smart-selection-overlay'), true);
    assert.equal(await textOf('#smart-selection-overlay'), '请先选择形状。');
    await h.screenshot('main', 'smart-selection-overlay');

    assert.ok((await h.sendToPages('21')) > 0);
    await page.waitForSelector('#smart-selection-overlay', { hidden: true });
    assert.equal(await present('#smart-selection-invert'), false);

    await page.click('input[name="size"]');
    let since = await h.mark();
    await page.click('#smart-selection-select');
    const request = await h.waitForReceived((m) => m.kind === 'page' && m.text.startsWith('03'), {
      since,
      what: 'a smart selection request',
    });
    assert.equal(request.text, '03000010000');
    assert.equal(request.note, 'select shapes with the same size');
    // The simulator reports the smart selection done ("22"): the invert button appears.
    await page.waitForSelector('#smart-selection-invert', { visible: true });
    await h.screenshot('main', 'smart-selection-done');

    since = await h.mark();
    await page.click('#smart-selection-invert');
    const invert = await h.waitForReceived((m) => m.kind === 'page' && m.text.startsWith('03'), {
      since,
      what: 'an invert request',
    });
    assert.equal(invert.text, '031');
    assert.equal((await consoleState()).slide.selection?.words, 'invert the selection');

    // Nothing selected any more: the overlay returns and the invert button goes.
    await h.sendToPages('20');
    await page.waitForSelector('#smart-selection-overlay', { visible: true });
    assert.equal(await present('#smart-selection-invert'), false);
    assert.deepEqual(pageErrors, []);
  });
});
