// The structure viewer library interns element symbols through a table of
// every string of one to three letters and digits, upper-cased (62 + 62^2 +
// 62^3 = 242,234 entries), built when its module is first evaluated: about
// 14 MiB of the renderer's script heap from the viewer page's first open to
// the end of the program, though a structure meets a few dozen symbols. This
// build step makes the table fill as symbols are met: the same strings for
// the same inputs, each interned on its first use.
//
// A library whose module no longer has that table fails the build, so an
// update cannot drop the change unnoticed.

import type { Plugin } from 'vite';

/** The library's module that holds the table. */
export const ELEMENT_SYMBOL_MODULE = /[\\/]molstar[\\/]lib[\\/]mol-model[\\/]structure[\\/]model[\\/]types\.js$/;

/** The table as built up front and the function that reads it. */
export const EAGER_TABLE =
  /const _esCache = \(function \(\) \{\n[\s\S]*?\n\}\(\)\);\nexport function ElementSymbol\(s\) \{\n {4}return _esCache\[s\] \|\| s\.toUpperCase\(\);\n\}/;

/** What the table and its reader become: filled for the same keys, as they are asked for. */
export const LAZY_TABLE = `const _esCache = Object.create(null);
const _esKey = /^[A-Za-z0-9]{1,3}$/;
export function ElementSymbol(s) {
    const known = _esCache[s];
    if (known !== undefined) return known;
    const upper = s.toUpperCase();
    if (_esKey.test(s)) _esCache[s] = upper;
    return upper;
}`;

/** The module's code with the lazy table, or null when the eager one is not there. */
export function withLazyTable(code: string): string | null {
  return EAGER_TABLE.test(code) ? code.replace(EAGER_TABLE, LAZY_TABLE) : null;
}

export function lazyElementSymbols(): Plugin {
  return {
    name: 'lumora-lazy-element-symbols',
    enforce: 'pre',
    transform(code, id) {
      if (!ELEMENT_SYMBOL_MODULE.test(id.split('?')[0] ?? '')) return null;
      const lazy = withLazyTable(code);
      if (lazy === null) this.error(`${id}: the element symbol table changed; see build/lazyElementSymbols.ts`);
      return { code: lazy, map: null };
    },
  };
}
