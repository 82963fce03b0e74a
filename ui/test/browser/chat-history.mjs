// The chat history in the sidebar: searches answered out of order, the
// inline rename, and a list of 5,000 conversations kept in place.
import { test, assert, standardBridge, signedInRecord, appShown, until, deferred } from './support/fixtures.mjs';

const conv = (i, title = `Conversation ${i}`) => ({ id: `c${i}`, title, updated_at: '2026-03-01T10:00:00Z', is_public: false, pinned: false, icon: null });

// A signed-in page whose history holds `list()`; searches wait until the
// test answers them (`bridge.searches`).
function historyBridge(list) {
  const bridge = standardBridge({ stored: signedInRecord() });
  bridge.searches = [];
  bridge.patches = [];
  bridge.on('quick_chat_request', ({ args }) => {
    const { method, path } = args;
    if (method === 'GET' && path.startsWith('/app/quick-chat/conversations?')) {
      const q = new URL(path, 'http://x').searchParams.get('q');
      if (q === null) return { status: 200, json: { conversations: list() } };
      const d = deferred();
      bridge.searches.push({ q, answer: (items) => d.resolve({ status: 200, json: { conversations: items } }) });
      return d.promise;
    }
    if (method === 'PATCH') {
      bridge.patches.push(args);
      return { status: 200, json: { ok: true } };
    }
    if (path.startsWith('/app/quick-chat/models')) return { status: 200, json: { models: [] } };
    return { status: 200, json: {} };
  });
  return bridge;
}

async function openWithHistory(open, bridge, options) {
  const page = await open(bridge, options);
  await appShown(page);
  await page.waitForSelector('#qc-history-list .qc-history-item');
  return page;
}

const titles = (page) => page.$$eval('#qc-history-list .qc-history-title', (els) => els.map((e) => e.textContent));

test('history search: the newest search wins when answers come out of order; titles from the service are text', async ({ open, shot }) => {
  const bridge = historyBridge(() => [conv(1, 'Trip to "Lyon" <b>now</b>'), { ...conv(2, 'Budget'), pinned: true, is_public: true, icon: 'coin' }]);
  const page = await openWithHistory(open, bridge);
  assert.deepEqual(await titles(page), ['Trip to "Lyon" <b>now</b>', 'Budget']);
  assert.equal(await page.$$eval('#qc-history-list b', (b) => b.length), 0);
  assert.equal(await page.$eval('#qc-history-list [data-id="c2"] .qc-history-icon i', (i) => i.className), 'bi bi-coin');

  await page.click('button[title="Search chats"]');
  await page.waitForFunction(() => document.activeElement?.id === 'qc-history-search');
  await page.keyboard.type('tr');
  await until(() => bridge.searches.length === 1, 'the first search');
  await page.keyboard.type('ip');
  await until(() => bridge.searches.length === 2, 'the second search');
  assert.deepEqual(bridge.searches.map((s) => s.q), ['tr', 'trip']);
  bridge.searches[1].answer([conv(7, 'Trip plan')]);
  await page.waitForFunction(() => document.querySelector('#qc-history-list').textContent === 'Trip plan');
  bridge.searches[0].answer([conv(8, 'Tram times')]);
  await page.waitForTimeout(200);
  assert.deepEqual(await titles(page), ['Trip plan']);

  // Hiding the search shows the whole list again.
  await page.click('button[title="Search chats"]');
  await page.waitForFunction(() => document.querySelectorAll('#qc-history-list .qc-history-item').length === 2);
  await page.hover('#qc-history-list [data-id="c2"]');
  await shot(page, 'chat-history');
});

test('the entry menu by keyboard: Enter opens it at its first item, the arrows move, Escape gives the focus back', async ({ open }) => {
  const page = await openWithHistory(open, historyBridge(() => [conv(1), conv(2)]));
  const focused = () => page.evaluate(() => document.activeElement?.getAttribute('data-menu-action')
    ?? (document.activeElement?.closest('.qc-history-item')?.dataset.id + ' ' + document.activeElement?.className));
  await page.focus('#qc-history-list [data-id="c1"] .qc-history-menu');
  await page.keyboard.press('Enter');
  await page.waitForSelector('.qc-hist-menu[data-conv="c1"]');
  assert.equal(await focused(), 'pin');
  await page.keyboard.press('ArrowDown');
  assert.equal(await focused(), 'rename');
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('ArrowUp');
  assert.equal(await focused(), 'delete');
  await page.keyboard.press('Escape');
  assert.equal(await page.$('.qc-hist-menu'), null);
  assert.equal(await focused(), 'c1 qc-history-menu');

  // A pointer's click leaves the focus where it was.
  await page.click('#qc-history-list [data-id="c2"] .qc-history-menu');
  await page.waitForSelector('.qc-hist-menu[data-conv="c2"]');
  assert.notEqual(await focused(), 'pin');
});

test('rename: Enter (and the blur that follows) sends one PATCH; Escape sends none', async ({ open }) => {
  let list = [conv(1, 'Old name'), conv(2)];
  const bridge = historyBridge(() => list);
  const page = await openWithHistory(open, bridge);
  await page.hover('#qc-history-list [data-id="c1"]');
  await page.click('#qc-history-list [data-id="c1"] .qc-history-menu');
  await page.waitForSelector('.qc-hist-menu[data-conv="c1"]');
  assert.deepEqual(await page.$$eval('.qc-hist-menu-item', (els) => els.map((e) => e.textContent)),
    ['Pin', 'Rename', 'Change icon', 'Share', 'Add to Project', 'Archive', 'Delete']);
  await page.click('.qc-hist-menu-item[data-menu-action="rename"]');
  assert.equal(await page.$('.qc-hist-menu'), null);
  const field = await page.waitForSelector('.qc-history-rename');
  assert.equal(await field.inputValue(), 'Old name');
  await page.keyboard.type('Trip notes');
  list = [conv(1, 'Trip notes'), conv(2)];
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => !document.querySelector('.qc-history-rename'));
  await page.waitForTimeout(100);
  assert.equal(bridge.patches.length, 1);
  assert.deepEqual(bridge.patches[0], { method: 'PATCH', path: '/app/quick-chat/conversations/c1', body: { title: 'Trip notes' } });
  assert.deepEqual(await titles(page), ['Trip notes', 'Conversation 2']);

  await page.click('#qc-history-list [data-id="c2"] .qc-history-menu');
  await page.click('.qc-hist-menu-item[data-menu-action="rename"]');
  await page.waitForSelector('.qc-history-rename');
  await page.keyboard.type('Nope');
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => !document.querySelector('.qc-history-rename'));
  assert.equal(bridge.patches.length, 1);
  assert.deepEqual(await titles(page), ['Trip notes', 'Conversation 2']);
});

test('5,000 conversations: a refresh that changes one title touches O(1) elements; search keystrokes stay cheap', async ({ open }) => {
  let list = Array.from({ length: 5000 }, (_, i) => conv(i));
  const bridge = historyBridge(() => list);
  const page = await openWithHistory(open, bridge);
  await page.waitForFunction(() => document.querySelectorAll('#qc-history-list .qc-history-item').length === 5000);

  // Counting the list's mutations over one refresh with a single title changed.
  list = list.map((c, i) => (i === 2500 ? { ...c, title: 'Renamed elsewhere' } : c));
  await page.evaluate(() => {
    window.__mutations = 0;
    window.__observer = new MutationObserver((records) => {
      for (const r of records) window.__mutations += r.addedNodes.length + r.removedNodes.length + (r.type === 'childList' ? 0 : 1);
    });
    window.__observer.observe(document.getElementById('qc-history-list'), { childList: true, subtree: true, attributes: true, characterData: true });
  });
  const drawMs = await page.evaluate(async () => {
    const t0 = performance.now();
    await window.quickChatRefreshHistory();
    return performance.now() - t0;
  });
  const touched = await page.evaluate(() => {
    window.__observer.disconnect();
    return window.__mutations;
  });
  assert.ok(touched <= 4, `one refresh touched ${touched} nodes`);
  assert.equal(await page.$eval('#qc-history-list [data-id="c2500"] .qc-history-title', (e) => e.textContent), 'Renamed elsewhere');

  // Rendering the whole list once, against a keystroke in the search field.
  const fullRenderMs = await page.evaluate(() => {
    const box = document.getElementById('qc-history-list');
    const t0 = performance.now();
    const html = box.innerHTML;
    box.innerHTML = '';
    box.innerHTML = html;
    void box.offsetHeight;
    return performance.now() - t0;
  });
  await page.click('button[title="Search chats"]');
  await page.waitForFunction(() => document.activeElement?.id === 'qc-history-search');
  const keyMs = await page.evaluate(() => {
    const field = document.getElementById('qc-history-search');
    const times = [];
    for (const ch of 'conversation') {
      const t0 = performance.now();
      field.value += ch;
      field.dispatchEvent(new Event('input', { bubbles: true }));
      void document.body.offsetHeight;
      times.push(performance.now() - t0);
    }
    return Math.max(...times);
  });
  console.log(`history 5,000: refresh ${drawMs.toFixed(1)} ms, touched ${touched}; full render ${fullRenderMs.toFixed(1)} ms; slowest keystroke ${keyMs.toFixed(2)} ms`);
  assert.ok(keyMs < Math.max(fullRenderMs, 5), `a keystroke took ${keyMs} ms against ${fullRenderMs} ms for the list`);
});
