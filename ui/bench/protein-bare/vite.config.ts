import { defineConfig } from 'vite';

// Built by the load benchmark into a temporary folder and served on loopback.
export default defineConfig({
  root: import.meta.dirname,
  base: './',
  logLevel: 'error',
  build: { target: 'chrome102', emptyOutDir: true, chunkSizeWarningLimit: 10_000 },
});
