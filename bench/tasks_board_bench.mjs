#!/usr/bin/env node
// The task board with thousands of cards, in the built page (ui/dist) in
// Chromium with a scripted bridge: the first render of the board, one live
// change applied in place, and, as the reference in the same run, the same
// change applied by rendering the board again from scratch. Also counts the
// card elements each touches. Not a test: nothing here asserts a time.
//
//   (cd ui && npm run build) && node bench/tasks_board_bench.mjs [--tasks 2000] [--runs 7]
import fs from 'node:fs';
import path from 'node:path';
import { ScriptedBridge } from '../ui/test/browser/support/bridge.mjs';
import { ROOT, findChromium, openBuiltPageBrowser, option } from './built_page_browser.mjs';
import { task, taskBoard } from '../ui/test/browser/support/task-board.mjs';


const TASKS = option('tasks', 2000);
const RUNS = option('runs', 7);
const STATUSES = ['later', 'todo', 'doing', 'verify', 'done'];
const T0 = Date.parse('2026-03-02T10:00:00Z');

function board(n) {
  const list = [];
  for (let i = 0; i < n; i++) {
    list.push(task(`TSK-${i + 1}`, STATUSES[i % STATUSES.length], i * 10, {
      title: `Task number ${i + 1} with a title of ordinary length`,
      description: i % 3 ? `Some words about task ${i + 1} so the card has a description line.` : '',
      priority: ['none', 'low', 'medium', 'high', 'urgent'][i % 5],
      tags: i % 4 ? ['design', 'docs'] : [],
      assignee_agent_id: i % 2 ? 'a1' : null,
    }));
  }
  return list;
}

function bridgeFor(tasks) {
  const bridge = new ScriptedBridge();
  const record = JSON.stringify({ v: 3, accessToken: 'at', refreshToken: 'rt', accessTokenExpiresAt: Date.now() + 3_600_000,
    refreshTokenExpiresAt: Date.now() + 86_400_000 * 30, user: { email: 'bench@example.com' } });
  bridge
    .on('get_app_info', () => ({ version: '0.0.0', platform: 'linux', arch: 'x86_64', base_url: 'http://127.0.0.1:9', agent_unread: 0 }))
    .on('plugin:deep-link|get_current', () => [])
    .on('plugin:store|get', ({ key }) => (key === 'bf_desktop_auth_v2' ? record : null));
  return { bridge, service: taskBoard(bridge, tasks) };
}

// In the page: times from the moment the task list's answer arrives to the
// end of the synchronous work it causes (with layout forced), and the card
// elements touched, structurally (added, removed, redrawn) and by the
// moving cards' animation.
const PROBE = `(() => {
  const handler = window.webkit.messageHandlers.corvane;
  const post = handler.postMessage;
  window.__bench = { listAt: 0 };
  handler.postMessage = (msg) => post(msg).then((value) => {
    const a = msg.args && msg.args.args;
    if (msg.cmd === 'tasks_request' && a && a.method === 'GET' && /^\\/app\\/tasks(\\?|$)/.test(a.path)) window.__bench.listAt = performance.now();
    return value;
  });
})();`;

async function measureChange(page, action) {
  return page.evaluate(async (what) => {
    const host = document.getElementById('main-content');
    const structural = new Set();
    const styled = new Set();
    let doneAt = 0;
    const cardOf = (n) => (n && n.nodeType === 1 ? (n.classList.contains('task-card') ? n : n.closest('.task-card')) : n?.parentElement?.closest('.task-card'));
    const observer = new MutationObserver((records) => {
      for (const r of records) {
        if (r.type === 'attributes') {
          const c = cardOf(r.target);
          if (c) (r.attributeName === 'style' || r.attributeName === 'class' ? styled : structural).add(c);
          continue;
        }
        const c = cardOf(r.target);
        if (c) structural.add(c);
        for (const n of [...r.addedNodes, ...r.removedNodes]) {
          if (n.nodeType !== 1) continue;
          if (n.classList.contains('task-card')) structural.add(n);
          for (const inner of n.querySelectorAll('.task-card')) structural.add(inner);
        }
      }
      void document.body.offsetHeight;
      doneAt = performance.now();
    });
    observer.observe(host, { childList: true, subtree: true, characterData: true, attributes: true });
    const before = window.__bench.listAt;
    if (what === 'boot') window.tasksBoot();
    await new Promise((resolve) => {
      const wait = () => (window.__bench.listAt !== before && doneAt > window.__bench.listAt ? resolve() : setTimeout(wait, 5));
      wait();
    });
    // Let the animation frame that starts the moving cards' glide pass.
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    await new Promise((r) => setTimeout(r, 50));
    observer.disconnect();
    const styledOnly = [...styled].filter((c) => !structural.has(c));
    return { ms: doneAt - window.__bench.listAt, structural: structural.size, animated: styledOnly.length };
  }, action);
}

function median(values) {
  const s = [...values].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}

async function main() {
  const built = await openBuiltPageBrowser();
  const results = { first: [], live: [], scratch: [] };
  try {
    for (let run = 0; run < RUNS; run++) {
      const { context, page } = await built.newPage();
      const { bridge, service } = bridgeFor(board(TASKS));
      await bridge.attach(page);
      await page.addInitScript(PROBE);
      await page.addInitScript(() => localStorage.setItem('bf_tasks_sort', 'manual'));
      await page.goto(built.url);
      await page.waitForFunction(() => getComputedStyle(document.getElementById('app-screen')).display === 'block');
      await page.waitForFunction(() => typeof window.switchPanel === 'function');

      // First render: the panel from an empty store, then the boot's render of the list.
      results.first.push(await page.evaluate(async () => {
        const start = performance.now();
        await window.switchPanel('tasks');
        void document.body.offsetHeight;
        await new Promise((r) => requestAnimationFrame(r));
        return { ms: performance.now() - start, cards: document.querySelectorAll('.task-card').length };
      }));
      while (!service.streamId) await new Promise((r) => setTimeout(r, 10));

      // One live change: someone moves a To-do card to the top of Verify.
      const moved = service.tasks.find((t) => t.status === 'todo' && t.position > 5000);
      Object.assign(moved, { status: 'verify', position: -1, updated_at: '2026-03-02T10:00:01Z' });
      const live = measureChange(page, 'live');
      await service.change({ type: 'task.moved', taskId: moved.id });
      results.live.push(await live);

      // The reference: the next change applied by rendering the board anew.
      const next = service.tasks.find((t) => t.status === 'doing' && t.position > 5000);
      Object.assign(next, { status: 'verify', position: -2, updated_at: '2026-03-02T10:00:02Z' });
      results.scratch.push(await measureChange(page, 'boot'));
      await context.close();
    }
  } finally {
    await built.close();
  }

  const m = (list, key = 'ms') => median(list.map((r) => r[key]));
  const summary = {
    tasks: TASKS,
    runs: RUNS,
    first_render_ms: m(results.first),
    live_change_ms: m(results.live),
    scratch_render_ms: m(results.scratch),
    live_over_scratch: m(results.live) / m(results.scratch),
    live_cards_touched: m(results.live, 'structural'),
    live_cards_animated: m(results.live, 'animated'),
    scratch_cards_touched: m(results.scratch, 'structural'),
    chromium: findChromium(),
    date: new Date(T0 > Date.now() ? T0 : Date.now()).toISOString(),
  };
  console.log(`task board, ${TASKS} tasks, median of ${RUNS} runs (Chromium, built page, scripted bridge)`);
  console.log('| | ms | card elements touched |');
  console.log('|---|---|---|');
  console.log(`| first render (panel, then the boot's render) | ${summary.first_render_ms.toFixed(1)} | ${results.first[0].cards} drawn |`);
  console.log(`| one live change, in place | ${summary.live_change_ms.toFixed(1)} | ${summary.live_cards_touched} (+${summary.live_cards_animated} gliding on screen) |`);
  console.log(`| the same change, board rendered from scratch | ${summary.scratch_render_ms.toFixed(1)} | ${summary.scratch_cards_touched} |`);
  console.log(`ratio in place / from scratch: ${summary.live_over_scratch.toFixed(3)}`);
  const out = path.join(ROOT, 'bench', 'results');
  fs.mkdirSync(out, { recursive: true });
  const file = path.join(out, `tasks-board-${Date.now()}.json`);
  fs.writeFileSync(file, JSON.stringify({ summary, results }, null, 2));
  console.log(`details: ${path.relative(ROOT, file)}`);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
