#!/usr/bin/env node
// What the rich page editor costs at start-up. Builds the page twice in one
// run: as shipped, and (the reference) with the editor module replaced by
// an empty one. For each build: the start-up bundle (index.html's script
// and style sheet and every chunk they import statically), the chunks
// loaded only when Pages first shows a page, and the first paint of the
// built page in Chromium (median of --runs). Not a test: nothing asserts.
//
//   node bench/pages_bundle_bench.mjs [--runs 7]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import { startStaticServer } from '../ui/test/browser/support/server.mjs';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const UI = path.join(ROOT, 'ui');
const requireUi = createRequire(path.join(UI, 'package.json'));
const { build } = await import(requireUi.resolve('vite'));
const { chromium } = requireUi('playwright-core');
const RUNS = Number(process.argv[process.argv.indexOf('--runs') + 1]) || 7;

// The editor module as an empty stand-in, for the reference build.
const withoutEditor = {
  name: 'without-editor',
  enforce: 'pre',
  resolveId(id) {
    return /(^|\/)crepe-editor\.js$/.test(id) ? '\0no-editor' : null;
  },
  load(id) {
    return id === '\0no-editor' ? 'export async function createRichEditor() { throw new Error("no editor"); }' : null;
  },
};

async function buildInto(outDir, plugins) {
  await build({ root: UI, configFile: path.join(UI, 'vite.config.js'), logLevel: 'silent', plugins, build: { outDir, emptyOutDir: true } });
}

// Files index.html loads, and the chunks they import statically, to the end.
function startupFiles(dist) {
  const html = fs.readFileSync(path.join(dist, 'index.html'), 'utf8');
  const seen = new Set();
  const queue = [...html.matchAll(/(?:src|href)="\/(assets\/[^"]+\.(?:js|css))"/g)].map((m) => m[1]);
  while (queue.length) {
    const file = queue.shift();
    if (seen.has(file)) continue;
    seen.add(file);
    if (!file.endsWith('.js')) continue;
    const code = fs.readFileSync(path.join(dist, file), 'utf8');
    // Static imports only ("import ... from" and bare "import"), not import().
    for (const m of code.matchAll(/(?:^|[;\n}])\s*import\s*(?:[^'"()]*?from\s*)?["']\.\/([^"']+)["']/g)) queue.push(`assets/${m[1]}`);
  }
  return [...seen];
}

function bytes(dist, files) {
  let raw = 0;
  let gz = 0;
  for (const f of files) {
    const data = fs.readFileSync(path.join(dist, f));
    raw += data.length;
    gz += zlib.gzipSync(data, { level: 9 }).length;
  }
  return { raw, gz };
}

async function firstPaint(dist) {
  const server = await startStaticServer({ '/': dist });
  const browser = await chromium.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium', args: ['--no-sandbox', '--disable-gpu'] });
  const times = [];
  try {
    for (let i = 0; i < RUNS; i++) {
      const context = await browser.newContext();
      await context.route((url) => url.hostname !== '127.0.0.1', (route) => route.abort());
      const page = await context.newPage();
      await page.goto(`${server.url}/index.html`);
      const fcp = await page.waitForFunction(() => performance.getEntriesByName('first-contentful-paint')[0]?.startTime);
      times.push(await fcp.jsonValue());
      await context.close();
    }
  } finally {
    await browser.close();
    await server.close();
  }
  times.sort((a, b) => a - b);
  return times[Math.floor(times.length / 2)];
}

const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'pages-bench-'));
const shipped = path.join(tmp, 'with-editor');
const reference = path.join(tmp, 'without-editor');
await buildInto(shipped, []);
await buildInto(reference, [withoutEditor]);

const all = (dist) => fs.readdirSync(path.join(dist, 'assets')).filter((f) => /\.(js|css)$/.test(f)).map((f) => `assets/${f}`);
const rows = [];
for (const [name, dist] of [['with editor', shipped], ['without editor (reference)', reference]]) {
  const start = startupFiles(dist);
  const lazy = all(dist).filter((f) => !start.includes(f));
  rows.push({ name, start: bytes(dist, start), lazy: bytes(dist, lazy), fcp: await firstPaint(dist) });
}
const kb = (n) => (n / 1024).toFixed(1);
console.log('| build | start-up bundle KiB (gzip) | loaded later KiB (gzip) | first paint ms |');
console.log('|---|---|---|---|');
for (const r of rows) console.log(`| ${r.name} | ${kb(r.start.raw)} (${kb(r.start.gz)}) | ${kb(r.lazy.raw)} (${kb(r.lazy.gz)}) | ${r.fcp.toFixed(1)} |`);
const [w, wo] = rows;
console.log(`\nstart-up bundle with / without the editor: ${(w.start.raw / wo.start.raw).toFixed(3)} (gzip ${(w.start.gz / wo.start.gz).toFixed(3)}); first paint ratio ${(w.fcp / wo.fcp).toFixed(2)}`);
fs.rmSync(tmp, { recursive: true, force: true });
