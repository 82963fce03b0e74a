import { defineConfig } from 'vite';

export default defineConfig({
  base: '/',
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    // Every asset a file of its own under /assets/, the native side serves them.
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
  },
  test: {
    environment: 'happy-dom',
    include: ['test/unit/**/*.test.js'],
    // Many tests provoke failures on purpose, and the page logs them; their
    // console output is shown only when the test fails.
    silent: 'passed-only',
  },
});
