// What a person can read on a rendered page: text, and the words of
// placeholders, labels and titles. Used by the checks that a page shows one
// language only.

const HAN = /[\u3400-\u9fff\uf900-\ufaff]/;
const READ_ATTRIBUTES = ['placeholder', 'aria-label', 'title', 'alt', 'aria-valuetext'];

/** Every piece of visible text and readable attribute under `root`. */
export function readableTexts(root: ParentNode = document.body): string[] {
  const texts: string[] = [];
  const walker = document.createTreeWalker(root as Node, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const text = node.textContent?.trim() ?? '';
    if (text !== '' && !node.parentElement?.closest('script, style, [hidden]')) texts.push(text);
  }
  for (const el of Array.from(root.querySelectorAll('*'))) {
    for (const name of READ_ATTRIBUTES) {
      const value = el.getAttribute(name)?.trim();
      if (value) texts.push(value);
    }
  }
  return texts;
}

/** The readable texts that hold a Han character ("中文", the language's own name, aside). */
export function hanTexts(root: ParentNode = document.body): string[] {
  return readableTexts(root).filter((text) => text !== '中文' && HAN.test(text));
}

/**
 * The readable texts with a Latin word and no Han character: in Chinese,
 * words that did not come from the Chinese table. Colour codes, and the
 * names in `asWritten` (brand and proper names), aside.
 */
export function latinOnlyTexts(asWritten: readonly string[] = [], root: ParentNode = document.body): string[] {
  const allowed = new Set(['lumora', ...asWritten]);
  return readableTexts(root).filter(
    (text) => !HAN.test(text) && /[A-Za-z]{2,}/.test(text) && !allowed.has(text) && !/^#[0-9a-f]{3,8}$/i.test(text),
  );
}
