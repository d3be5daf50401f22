import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';
import { lazyElementSymbols } from './build/lazyElementSymbols';
import { thirdPartyNotices } from './build/thirdPartyNotices';
import { generateTs } from '../contract/generate.mjs';

// The pages' contract module (src/generated/contract.ts) comes from
// contract/contract.json; every build and test run writes it first.
generateTs();

// The webview is Chromium 102 (Qt WebEngine 6.4). The host embeds dist/ and
// serves it from the root of its own scheme, so paths are absolute and every
// script is an external file: the host's CSP allows no inline script.
export default defineConfig({
  base: '/',
  plugins: [react(), lazyElementSymbols(), thirdPartyNotices()],
  build: {
    target: 'chrome102',
    outDir: 'dist',
    assetsDir: 'assets',
    emptyOutDir: true,
    modulePreload: { polyfill: false },
  },
  test: {
    environment: 'jsdom',
    include: ['src/**/*.test.{ts,tsx}', 'build/**/*.test.ts'],
    restoreMocks: true,
    // A page's first render loads its lazy chunk through the transform
    // pipeline, which takes seconds on a busy two-core machine.
    testTimeout: 30000,
  },
});
