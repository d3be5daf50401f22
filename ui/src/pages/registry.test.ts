import { readdirSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { PAGE_PATHS, WINDOWS } from '../host';
import { PAGE_DEFINITIONS, pageAt, preloadPage, preloadedPage } from './registry';

const here = __dirname;

describe('page registry', () => {
  it('routes every page folder that declares a page, and nothing else', () => {
    const folders = readdirSync(here).filter(
      (name) => statSync(join(here, name)).isDirectory() && readdirSync(join(here, name)).includes('index.ts'),
    );
    expect(PAGE_DEFINITIONS.map((p) => p.name).sort()).toEqual(folders.sort());
    // The contract declares a path for exactly these pages, and each page has its declared one.
    expect(Object.keys(PAGE_PATHS).sort()).toEqual(folders.sort());
    for (const page of PAGE_DEFINITIONS) expect(page.path).toBe(PAGE_PATHS[page.name as keyof typeof PAGE_PATHS]);
  });

  it('gives each page one distinct exact path, a distinct name and a window size', () => {
    const paths = PAGE_DEFINITIONS.map((p) => p.path);
    expect(new Set(paths).size).toBe(paths.length);
    expect(new Set(PAGE_DEFINITIONS.map((p) => p.name)).size).toBe(paths.length);
    for (const page of PAGE_DEFINITIONS) expect(pageAt(page.path)).toBe(page);
    expect(pageAt('/no_such_page')).toBeUndefined();
    for (const page of PAGE_DEFINITIONS) {
      expect(page.path).toMatch(/^\/[a-z0-9_]+$/);
      expect(page.layout.width).toBeGreaterThan(0);
      expect(page.layout.height).toBeGreaterThan(0);
    }
  });

  it.each(Object.entries(WINDOWS))('starts the %s window on one of its own pages', (name, window) => {
    expect(pageAt(window.start)?.window).toBe(name);
  });

  it('preloads the code of the page at a path, and of nothing at an unknown path', async () => {
    const about = PAGE_DEFINITIONS.find((p) => p.path === '/about');
    expect(about).toBeDefined();
    expect(preloadedPage('/about')).toBeUndefined();
    await preloadPage('/about');
    expect(preloadedPage('/about')).toBe((await about?.load())?.default);

    await preloadPage('/no_such_page');
    expect(preloadedPage('/no_such_page')).toBeUndefined();
  });
});
