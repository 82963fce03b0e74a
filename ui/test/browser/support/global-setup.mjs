// Before any browser test: checks that the page is built (ui/dist) and builds
// the harness copy of it, which also loads expose.js.
import fs from 'node:fs';
import { build } from 'vite';
import { DIST_DIR, HARNESS_DIR, UI_ROOT } from './paths.mjs';

export default async function buildHarness() {
  if (!fs.existsSync(`${DIST_DIR}/index.html`)) {
    throw new Error('ui/dist is missing: run `npm run build` first');
  }
  await build({
    root: UI_ROOT,
    configFile: false,
    logLevel: 'warn',
    base: '/harness/',
    build: { outDir: HARNESS_DIR, emptyOutDir: true, assetsInlineLimit: 0 },
    plugins: [{
      name: 'bf-test-harness',
      transformIndexHtml: {
        order: 'pre',
        handler: (html) => html.replace('</body>', '<script type="module" src="/test/browser/support/expose.js"></script>\n</body>'),
      },
    }],
  });
}
