// What a person can read in a window: visible text, and the placeholders,
// labels and titles a screen reader or tooltip gives. For the checks that a
// page in English shows no Chinese.

import type { Page } from 'puppeteer-core';

export const HAN = /[\u3400-\u9fff\uf900-\ufaff]/;

/** Texts a person sees in the page: drawn text nodes, and placeholders, accessible names and titles of drawn elements. */
export async function readableTexts(page: Page): Promise<string[]> {
  return page.evaluate(() => {
    const out: string[] = [];
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const text = (node.textContent ?? '').trim();
      const el = node.parentElement;
      if (!text || !el || el.closest('script, style')) continue;
      const box = el.getBoundingClientRect();
      const style = getComputedStyle(el);
      if (box.width === 0 || box.height === 0 || style.visibility === 'hidden' || style.opacity === '0') continue;
      out.push(text);
    }
    for (const el of Array.from(document.querySelectorAll('[placeholder], [aria-label], [title], [alt]'))) {
      const box = el.getBoundingClientRect();
      const hiddenInput = el instanceof HTMLInputElement && el.type === 'hidden';
      if (hiddenInput || (box.width === 0 && box.height === 0 && !el.hasAttribute('placeholder'))) continue;
      for (const attr of ['placeholder', 'aria-label', 'title', 'alt']) {
        const text = el.getAttribute(attr)?.trim();
        if (text) out.push(text);
      }
    }
    return out;
  });
}

/** The readable texts of `page` that hold a Han character ("中文", the language's own name, aside). */
export async function hanOnScreen(page: Page): Promise<string[]> {
  return (await readableTexts(page)).filter((t) => HAN.test(t) && t !== '中文');
}
