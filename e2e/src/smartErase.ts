// Opening the smart-erase page in the main window the way the add-in does.

import type { Harness } from './harness.js';
import { waitFor } from './wait.js';

/**
 * Sends the main window's route message "1a1" and the show command, and waits
 * until the page is drawn. The route message is sent again each second until
 * then, because the page connections may still be opening right after start.
 */
export async function openSmartErase(h: Harness): Promise<void> {
  const page = h.page('main');
  await h.sendToHost('00');
  await h.waitForVisibility('main', 'visible');
  let last = 0;
  await waitFor(
    'the main window to show the smart-erase page',
    async () => {
      if ((await page.$('[data-page="SmartErase"]')) !== null) return true;
      if (Date.now() - last > 1000) {
        last = Date.now();
        await h.sendToPages('1a1');
      }
      return false;
    },
    { timeoutMs: 20_000, describe: () => page.url() },
  );
}
