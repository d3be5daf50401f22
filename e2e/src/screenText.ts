// What a person can read in a window: visible text, and the placeholders,
// labels and titles a screen reader or tooltip gives. For the checks that a
// page in English shows no Chinese.

import type { Page } from 'puppeteer-core';

const HAN = /[\u3400-\u9fff\uf900-\ufaff]/;

/** The readable texts of `page` that hold a Han character ("中文", the language's own name, aside). */
export async function hanOnScreen(page: Page): Promise<string[]> {
  const texts = await page.evaluate(() => {
    const out: string[] = [];
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let n = walker.nextNode(); n; n = walker.nextNode()) {
      const el = n.parentElement;
      const text = (n.textContent ?? '').trim();
      if (!el || text === '' || el.getClientRects().length === 0 || getComputedStyle(el).visibility === 'hidden')
        continue;
      out.push(text);
    }
    for (const el of Array.from(document.querySelectorAll('[placeholder], [aria-label], [title], [alt]'))) {
      for (const name of ['placeholder', 'aria-label', 'title', 'alt']) {
        const value = el.getAttribute(name);
        if (value) out.push(value);
      }
    }
    return out;
  });
  return texts.filter((t) => HAN.test(t) && t !== '中文');
}
