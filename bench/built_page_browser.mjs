// What the benchmarks on the built page (ui/dist) share: their options, the
// Chromium they run in, and the page served on 127.0.0.1 with every other
// host refused.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startStaticServer } from '../ui/test/browser/support/server.mjs';

export const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const { chromium } = createRequire(path.join(ROOT, 'ui', 'package.json'))('playwright-core');

// A numeric `--name value` option of the command line.
export function option(name, fallback) {
  const i = process.argv.indexOf(`--${name}`);
  return i > 0 ? Number(process.argv[i + 1]) : fallback;
}

export function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  return execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser'], { encoding: 'utf8' }).trim();
}

// The built page served, and a browser to open it in; `close()` ends both.
export async function openBuiltPageBrowser() {
  if (!fs.existsSync(path.join(ROOT, 'ui', 'dist', 'index.html'))) throw new Error('build the page first: (cd ui && npm run build)');
  const server = await startStaticServer({ '/': path.join(ROOT, 'ui', 'dist') });
  const browser = await chromium.launch({ executablePath: findChromium(), args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage'] });
  return {
    browser,
    url: `${server.url}/index.html`,
    async newPage() {
      const context = await browser.newContext({ viewport: { width: 1400, height: 900 } });
      await context.route((url) => url.hostname !== '127.0.0.1', (route) => route.abort());
      return { context, page: await context.newPage() };
    },
    async close() {
      await browser.close();
      await server.close();
    },
  };
}
