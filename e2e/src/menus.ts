// Choosing an entry of a select box the way a user does, without racing its
// animations: the list grows in (a click then lands on whatever is under the
// old position) and fades out over the controls below it.

import type { Page } from 'puppeteer-core';
import { waitFor, waitForStill } from './wait.js';

/** Opens the select box matching `combobox` and chooses the entry named `item`. */
export async function chooseOption(page: Page, combobox: string, item: string): Promise<void> {
  const box = await page.waitForSelector(combobox);
  if (!box) throw new Error(`no select box ${combobox}`);
  // A click that lands while the page is busy drawing can be lost: open again until the list shows.
  await waitFor(
    `the list of ${combobox} to open`,
    async () => {
      if (await page.$('[role="listbox"]')) return true;
      await box.click();
      return (await page.waitForSelector('[role="listbox"]', { timeout: 5000 }).catch(() => null)) !== null;
    },
    { timeoutMs: 60_000 },
  );
  const option = await page.waitForSelector(`::-p-aria([name="${item}"][role="option"])`);
  if (!option) throw new Error(`the list of ${combobox} has no entry ${item}`);
  await waitForStill(option, `the ${item} entry`);
  await option.click();
  await page.waitForSelector('[role="listbox"]', { hidden: true });
}
