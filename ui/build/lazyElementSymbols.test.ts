import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import { describe, expect, it } from 'vitest';

import { EAGER_TABLE, ELEMENT_SYMBOL_MODULE, LAZY_TABLE, withLazyTable } from './lazyElementSymbols';

// The library's module as installed.
const require = createRequire(import.meta.url);
const modulePath = join(dirname(require.resolve('molstar/package.json')), 'lib/mol-model/structure/model/types.js');
const installed = readFileSync(modulePath, 'utf8');

/** ElementSymbol from a piece of module code (its export made a plain function). */
function elementSymbolOf(code: string): (s: string) => string {
  const body = code.replace('export function ElementSymbol', 'function ElementSymbol');
  return new Function(`${body}\nreturn ElementSymbol;`)() as (s: string) => string;
}

describe('the element symbol table filled as symbols are met', () => {
  it('finds the eager table in the installed library and replaces it whole', () => {
    expect(ELEMENT_SYMBOL_MODULE.test(modulePath)).toBe(true);
    const lazy = withLazyTable(installed);
    expect(lazy).not.toBeNull();
    expect(lazy).toContain(LAZY_TABLE);
    expect(lazy).not.toMatch(/for \(const m of letters\)/);
    // The rest of the module is as it was.
    expect(lazy!.replace(LAZY_TABLE, '')).toBe(installed.replace(EAGER_TABLE, ''));
  });

  it('answers as the eager table does', () => {
    const eager = elementSymbolOf(EAGER_TABLE.exec(installed)![0]);
    const lazy = elementSymbolOf(LAZY_TABLE);
    const inputs = [
      'C',
      'c',
      'Ca',
      'CA',
      'ca',
      'zn2',
      'Zn2',
      'h1',
      'ABCD',
      'abcd',
      '',
      'ü',
      'Fe ',
      'O-',
      '__proto__',
      'toString',
    ];
    for (const s of inputs) {
      expect(lazy(s), s).toBe(eager(s));
      expect(lazy(s), `${s} again`).toBe(eager(s));
    }
  });

  it('leaves other modules and a changed library alone, the latter refused', () => {
    expect(withLazyTable('export function ElementSymbol(s) { return s; }')).toBeNull();
    expect(ELEMENT_SYMBOL_MODULE.test('/x/node_modules/molstar/lib/mol-model/structure/model/types/ions.js')).toBe(
      false,
    );
  });
});
