#!/usr/bin/env node
// What the page itself keeps, in the built page (ui/dist) in Chromium with a
// scripted bridge: each kind of user action repeated many times, with the
// script heap and the DOM counters read after forced garbage collections
// before and after the repetitions (a warm-up first). The reference in the
// same run is the same reading with no action in between (the measuring's
// own drift). A heap snapshot at both ends splits what grew into what the
// page's script holds (objects, closures, strings, arrays) and what the
// engine keeps for itself (compiled code, devtools' records).
// Not a test: nothing here asserts a size.
//
//   (cd ui && npm run build) && node bench/page_retained_bench.mjs [--repeat 200] [--warmup 40]
import fs from 'node:fs';
import path from 'node:path';
import { ScriptedBridge } from '../ui/test/browser/support/bridge.mjs';
import { ROOT, openBuiltPageBrowser, option } from './built_page_browser.mjs';


const REPEAT = option('repeat', 200);
const WARMUP = option('warmup', 40);

// The stand-in's answers: a signed-in start, chat streams left open for the
// benchmark to play, empty lists elsewhere.
function bridgeFor() {
  const bridge = new ScriptedBridge();
  const record = JSON.stringify({ v: 3, accessToken: 'at', refreshToken: 'rt', accessTokenExpiresAt: Date.now() + 3_600_000,
    refreshTokenExpiresAt: Date.now() + 86_400_000 * 30, user: { email: 'bench@example.com' } });
  bridge.streams = [];
  bridge
    .on('get_app_info', () => ({ version: '0.0.0', platform: 'linux', arch: 'x86_64', base_url: 'http://127.0.0.1:9', agent_unread: 0 }))
    .on('plugin:deep-link|get_current', () => [])
    .on('plugin:store|get', ({ key }) => (key === 'bf_desktop_auth_v2' ? record : null))
    .on('quick_chat_stream', (args) => new Promise((resolve) => bridge.streams.push({ ...args, settle: resolve })))
    .on('quick_chat_request', () => ({ status: 200, json: { conversations: [], messages: [] } }));
  return bridge;
}

const REPLY = Array.from({ length: 20 }, (_, i) => `Line ${i} with **bold** text and a [link](https://x.example/${i})\n\n`).join('');

// One repetition of each kind of action.
const ACTIONS = {
  async 'chat turn'(page, bridge, n) {
    await page.evaluate((t) => {
      quickChatNew();
      const f = document.getElementById('qc-input');
      f.textContent = t;
      quickChatSend();
    }, `Message ${n}`);
    const s = bridge.streams[bridge.streams.length - 1];
    const events = [['start', { turnId: `t${n}`, conversationId: `c${n}` }], ...REPLY.match(/.{1,40}/gs).map((x) => ['delta', { text: x }]),
      ['done', { conversationId: `c${n}`, model: 'openai/gpt-5', costMicros: 10 }]];
    await page.evaluate(([id, list]) => {
      for (const [event, data] of list) window.__corvane_emit('quick-chat-stream', { request_id: id, event, data });
    }, [s.requestId, events]);
    s.settle(null);
    await page.waitForTimeout(20);
  },
  async 'panel round (8 panels)'(page) {
    for (const p of ['tasks', 'quickChat', 'gleanwire', 'files', 'agents', 'pages', 'runbooks', 'settings']) await page.evaluate((x) => switchPanel(x), p);
  },
  async 'dialog round (5 dialogs)'(page) {
    await page.evaluate(async () => {
      await switchPanel('tasks');
      tasksOpenEditor();
    });
    await page.waitForTimeout(20);
    await page.evaluate(async () => {
      tasksCloseEditor();
      showOmnisearch();
      hideOmnisearch();
      await switchPanel('quickChat');
      quickChatToggleFontSize();
      quickChatToggleFontSize();
      toggleGleanwireDropdown();
      toggleGleanwireDropdown();
      showSettings();
    });
  },
  async 'toasts (burst of 10)'(page) {
    await page.evaluate(() => {
      for (let i = 0; i < 10; i++) window.__benchToast?.(`Failed ${i}`);
    });
  },
  async 'nothing (reference)'() {},
};

// Script heap after collections, DOM counters, and a heap snapshot's
// self sizes by kind.
async function reading(cdp) {
  for (let i = 0; i < 3; i++) await cdp.send('HeapProfiler.collectGarbage');
  const heap = await cdp.send('Runtime.getHeapUsage');
  const dom = await cdp.send('Memory.getDOMCounters');
  const chunks = [];
  const take = (e) => chunks.push(e.chunk);
  cdp.on('HeapProfiler.addHeapSnapshotChunk', take);
  await cdp.send('HeapProfiler.takeHeapSnapshot', { reportProgress: false });
  cdp.off('HeapProfiler.addHeapSnapshotChunk', take);
  const snap = JSON.parse(chunks.join(''));
  const fields = snap.snapshot.meta.node_fields.length;
  const types = snap.snapshot.meta.node_types[0];
  const byKind = { page: 0, engine: 0 };
  for (let i = 0; i < snap.nodes.length; i += fields) {
    const type = types[snap.nodes[i]];
    const name = String(snap.strings[snap.nodes[i + 1]]);
    const size = snap.nodes[i + 3];
    // What the page's script makes; the rest (compiled code, the engine's
    // and devtools' own records) is the engine's.
    const page = ['object', 'closure', 'string', 'concatenated string', 'sliced string', 'array', 'regexp', 'number'].includes(type)
      || (type === 'native' && /^(HTML|SVG|Text|Comment|Detached|Document|Event)/.test(name));
    byKind[page ? 'page' : 'engine'] += size;
  }
  return { heapKiB: heap.usedSize / 1024, nodes: dom.nodes, listeners: dom.jsEventListeners, documents: dom.documents,
    pageKiB: byKind.page / 1024, engineKiB: byKind.engine / 1024 };
}

async function main() {
  const built = await openBuiltPageBrowser();
  const rows = [];
  try {
    for (const [name, action] of Object.entries(ACTIONS)) {
      const { context, page } = await built.newPage();
      const bridge = bridgeFor();
      await bridge.attach(page);
      await page.goto(built.url);
      await page.waitForFunction(() => getComputedStyle(document.getElementById('app-screen')).display === 'block');
      await page.waitForFunction(() => typeof window.switchPanel === 'function');
      await page.evaluate(() => switchPanel('quickChat'));
      // The page's toasts, reached the way a failing call reaches them: a rejected command.
      await page.evaluate(() => {
        window.__benchToast = (text) => window.quickChatOpenAttachment?.(`missing-${text}`);
      });
      bridge.on('open_vaultry_file', () => { throw 'not found'; });
      const cdp = await page.context().newCDPSession(page);
      for (let n = 0; n < WARMUP; n++) await action(page, bridge, n);
      await page.waitForTimeout(4000); // toasts run out
      const before = await reading(cdp);
      for (let n = WARMUP; n < WARMUP + REPEAT; n++) await action(page, bridge, n);
      await page.waitForTimeout(4000); // toasts run out
      const after = await reading(cdp);
      const per = (key) => ((after[key] - before[key]) * 1024) / REPEAT;
      rows.push({ name, before, after, perRepeat: { heapBytes: per('heapKiB'), pageBytes: per('pageKiB'), engineBytes: per('engineKiB'),
        nodes: (after.nodes - before.nodes) / REPEAT, listeners: (after.listeners - before.listeners) / REPEAT } });
      console.log(`${name}: heap ${before.heapKiB.toFixed(0)} -> ${after.heapKiB.toFixed(0)} KiB, DOM nodes ${before.nodes} -> ${after.nodes}, `
        + `listeners ${before.listeners} -> ${after.listeners}; per repetition: page's objects ${per('pageKiB').toFixed(0)} B, engine ${per('engineKiB').toFixed(0)} B`);
      await context.close();
    }
  } finally {
    await built.close();
  }
  console.log(`\n${REPEAT} repetitions after ${WARMUP} of warm-up, after forced collections\n`);
  console.log('| action | script heap (KiB), before → after | page\'s objects per repetition (B) | engine per repetition (B) | DOM nodes | listeners |');
  console.log('|---|---|---|---|---|---|');
  for (const r of rows) {
    console.log(`| ${r.name} | ${r.before.heapKiB.toFixed(0)} → ${r.after.heapKiB.toFixed(0)} | ${r.perRepeat.pageBytes.toFixed(0)} | `
      + `${r.perRepeat.engineBytes.toFixed(0)} | ${r.before.nodes} → ${r.after.nodes} | ${r.before.listeners} → ${r.after.listeners} |`);
  }
  const dir = path.join(ROOT, 'bench', 'results');
  fs.mkdirSync(dir, { recursive: true });
  const file = path.join(dir, `page-retained-${new Date().toISOString().replace(/[:.]/g, '-')}.json`);
  fs.writeFileSync(file, JSON.stringify({ repeat: REPEAT, warmup: WARMUP, rows }, null, 1));
  console.log('details in', file);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
