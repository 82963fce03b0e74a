// The page's browser tests: every ui/test/browser/<feature>.mjs, run in
// Debian's Chromium (the one on PATH, or CHROMIUM) against the built page.
// Playwright downloads no browser here. How to add a test:
// test/browser/support/fixtures.mjs.
import { execFileSync } from 'node:child_process';
import { defineConfig } from '@playwright/test';

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('which', [name], { encoding: 'utf8' }).trim();
    } catch {
      /* next */
    }
  }
  throw new Error('Chromium not found: install it (scripts/setup.sh) or set CHROMIUM');
}

export default defineConfig({
  testDir: 'test/browser',
  testMatch: '*.mjs',
  testIgnore: 'support/**',
  globalSetup: './test/browser/support/global-setup.mjs',
  // Playwright empties this folder at the start; the harness build and the
  // screenshots live beside it, in test-results/.
  outputDir: 'test-results/playwright',
  timeout: 30_000,
  workers: Number(process.env.BROWSER_JOBS) || 2,
  forbidOnly: !!process.env.CI,
  reporter: [['list']],
  use: {
    browserName: 'chromium',
    viewport: { width: 1100, height: 750 },
    launchOptions: {
      executablePath: findChromium(),
      args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage'],
    },
  },
});
