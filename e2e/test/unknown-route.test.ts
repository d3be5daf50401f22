// An add-in route to a path no page has leaves neither window empty: each
// shows its start page and goes on following routes, in the real host.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { Harness } from '../src/harness.js';
import { waitFor } from '../src/wait.js';

let h: Harness;

async function shows(label: 'main' | 'secondary', selector: string, path: string): Promise<void> {
  const page = h.page(label);
  await page.waitForSelector(selector, { timeout: 15_000 });
  await waitFor(`the ${label} window on ${path}`, async () => (await page.evaluate(() => location.pathname)) === path, {
    timeoutMs: 15_000,
    describe: () => page.evaluate(() => location.pathname),
  });
}

describe('routes to no page', () => {
  before(async () => {
    h = await Harness.start();
  });

  after(async () => {
    await h?.close();
  });

  it('the main window shows its start page for each unknown route and follows the next one', async () => {
    await h.sendToHost('00');
    await h.waitForVisibility('main', 'visible');
    for (const unknown of ['1does-not-exist', '1https://evil.example/', '1//evil.example', 'azz']) {
      assert.ok((await h.sendToPages('10')) > 0, 'the simulator has page connections');
      await shows('main', '[data-frame="Palettes"]', '/0');
      await h.sendToPages(unknown);
      await shows('main', '[data-frame="Account"]', '/4');
    }
    await h.sendToPages('1online_material');
    await shows('main', '[data-frame="OnlineMaterial"]', '/online_material');
  });

  it('the secondary window does the same with its own start page', async () => {
    await h.sendToHost('01');
    await h.waitForVisibility('secondary', 'visible');
    await h.sendToPages('4help');
    await shows('secondary', '[data-frame="Help"]', '/help');
    await h.sendToPages('4https://evil.example/');
    await shows('secondary', '[data-frame="About"]', '/about');
    await h.sendToPages('4setting');
    await shows('secondary', '[data-frame="Setting"]', '/setting');
  });
});
