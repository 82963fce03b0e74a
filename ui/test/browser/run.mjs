// Browser tests: the built page in Debian's Chromium with a scripted bridge.
// Usage: node test/browser/run.mjs [name filter]
import fs from 'node:fs';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';
import { chromium } from 'playwright-core';
import { startStaticServer } from './server.mjs';
import { tests } from './tests.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const uiRoot = path.resolve(here, '../..');
const distDir = path.join(uiRoot, 'dist');
const harnessDir = path.join(uiRoot, 'test-results', 'harness-dist');
const shotsDir = path.join(uiRoot, 'test-results', 'screenshots');
const TEST_TIMEOUT_MS = 30_000;

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('which', [name], { encoding: 'utf8' }).trim();
    } catch {
      /* next */
    }
  }
  throw new Error('Chromium not found: install it or set CHROMIUM');
}

async function buildHarness() {
  await build({
    root: uiRoot,
    configFile: false,
    logLevel: 'warn',
    base: '/harness/',
    build: { outDir: harnessDir, emptyOutDir: true, assetsInlineLimit: 0 },
    plugins: [{
      name: 'bf-test-harness',
      transformIndexHtml: {
        order: 'pre',
        handler: (html) => html.replace('</body>', '<script type="module" src="/test/browser/expose.js"></script>\n</body>'),
      },
    }],
  });
}

// A test that leaves a promise unawaited must not take the whole run down.
process.on('unhandledRejection', (e) => console.error('  (unhandled rejection)', String(e?.message ?? e).split('\n')[0]));

async function main() {
  const filter = process.argv[2] || '';
  if (!fs.existsSync(path.join(distDir, 'index.html'))) {
    console.error('ui/dist is missing: run `npm run build` first');
    process.exit(1);
  }
  await buildHarness();
  fs.mkdirSync(shotsDir, { recursive: true });
  const server = await startStaticServer({ '/': distDir, '/harness/': harnessDir });
  const browser = await chromium.launch({
    executablePath: findChromium(),
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage'],
  });
  let passed = 0;
  let failed = 0;
  const started = Date.now();
  try {
    for (const t of tests.filter((x) => x.name.includes(filter))) {
      const context = await browser.newContext({ viewport: { width: 1100, height: 750 } });
      // Only the local server is reachable; web fonts and the like are cut off.
      await context.route((url) => url.hostname !== '127.0.0.1', (route) => route.abort());
      const page = await context.newPage();
      const pageErrors = [];
      page.on('pageerror', (e) => pageErrors.push(e));
      const t0 = Date.now();
      try {
        await Promise.race([
          t.run({ page, baseUrl: server.url, shotsDir, pageErrors }),
          new Promise((_, reject) => setTimeout(() => reject(new Error(`timed out after ${TEST_TIMEOUT_MS} ms`)), TEST_TIMEOUT_MS)),
        ]);
        if (pageErrors.length) throw new Error(`uncaught page error: ${pageErrors[0].message}`);
        passed += 1;
        console.log(`  ✓ ${t.name} (${Date.now() - t0} ms)`);
      } catch (e) {
        failed += 1;
        console.log(`  ✗ ${t.name}\n      ${String(e?.stack || e).split('\n').slice(0, 6).join('\n      ')}`);
      } finally {
        await context.close();
      }
    }
  } finally {
    await browser.close();
    await server.close();
  }
  console.log(`\nbrowser tests: ${((Date.now() - started) / 1000).toFixed(1)} s`);
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed === 0 && passed > 0 ? 0 : 1);
}

main().catch((e) => {
  console.error(e);
  console.log('0 passed, 1 failed');
  process.exit(1);
});
