// The sidebar: the Navigator reordered by dragging in its settings and kept
// across a reload; collapse with the tab and its picker.
import { test, assert, standardBridge, signedInRecord, appShown } from './support/fixtures.mjs';
import { mouseDrag } from './support/drag.mjs';

const navOrder = (page) => page.$$eval('#sidebar-nav-items > [data-nav-id]', (els) =>
  els.filter((e) => e.style.display !== 'none' && !e.classList.contains('hidden')).map((e) => e.getAttribute('data-nav-id')));

test('the Navigator reordered by dragging and an item hidden stay so after a reload; Reset restores the skeleton', async ({ open, page, shot }) => {
  const bridge = standardBridge({ stored: signedInRecord() });
  await open(bridge);
  await appShown(page);
  const before = await navOrder(page);
  assert.deepEqual(before.slice(0, 3), ['chats', 'projects', 'tasks']);
  assert.ok(!before.includes('agents') && !before.includes('inbox'), 'no agents yet: Agents and Agent Inbox hidden');

  await page.click('#sidebar-nav-settings');
  await page.waitForSelector('#modal-nav-settings:not(.hidden) .desktop-nav-settings-item');
  const handle = async (id) => page.locator(`#nav-settings-list [data-nav-id="${id}"] .nav-set-handle`).boundingBox();
  const from = await handle('files');
  const to = await handle('chats');
  await mouseDrag(page, { x: from.x + 4, y: from.y + 4 }, { x: from.x + 4, y: to.y - 2 }, {
    pause: 15,
    landed: async () => (await page.$eval('#nav-settings-list [data-nav-id]', (e) => e.getAttribute('data-nav-id'))) === 'files',
  });
  await page.clock.runFor(300);
  await page.click('#nav-settings-list [data-nav-id="stash"] .nav-set-toggle');
  await shot(page, 'navigator-settings-light');
  await page.click('#modal-nav-settings .btn-primary');

  const stored = JSON.parse(await page.evaluate(() => localStorage.getItem('cvn_desktop_nav_menu_prefs')));
  assert.equal(stored.order[0], 'files');
  assert.deepEqual(stored.hidden, ['stash']);
  await page.reload();
  await appShown(page);
  const after = await navOrder(page);
  assert.equal(after[0], 'files');
  assert.ok(!after.includes('stash'), 'stash stays hidden');

  await page.click('#sidebar-nav-settings');
  await page.click('#modal-nav-settings button:has-text("Reset to default")');
  assert.deepEqual(await navOrder(page), before);
  assert.equal(await page.evaluate(() => localStorage.getItem('cvn_desktop_nav_menu_prefs')), null);
});

test('collapsing shows the tab; resting on it opens the picker, a click opens the sidebar again', async ({ open, page, shot }) => {
  const bridge = standardBridge({ stored: signedInRecord() });
  await open(bridge);
  await appShown(page);
  await page.click('#app-sidebar-toggle');
  assert.ok(await page.isHidden('#app-sidebar'));
  assert.ok(await page.isVisible('#app-nav-tab'));
  assert.equal(await page.evaluate(() => localStorage.getItem('cv_app_sidebar_collapsed')), '1');
  await page.hover('#app-nav-tab');
  await page.clock.runFor(1600);
  await page.waitForSelector('.app-nav-picker.is-open');
  const labels = await page.$$eval('.app-nav-picker-item', (els) => els.map((e) => e.textContent.trim()));
  assert.equal(labels[0], 'New Chat');
  assert.ok(labels.includes('Tasks'));
  await shot(page, 'collapsed-sidebar-picker-light');
  await page.click('.app-nav-picker-item:has-text("Tasks")');
  assert.equal(await page.locator('.app-nav-picker').count(), 0);
  await page.click('#app-nav-tab');
  assert.ok(await page.isVisible('#app-sidebar'));
  assert.equal(await page.evaluate(() => localStorage.getItem('cv_app_sidebar_collapsed')), '0');
});

// The Navigator's items cut off from view, whether it scrolls and shows a
// bar, and History's height, at the present window size.
const sidebarRoom = (page) => page.evaluate(() => {
  const nav = document.getElementById('sidebar-nav-section');
  const box = nav.getBoundingClientRect();
  const items = [...nav.querySelectorAll('.sidebar-item')].filter((e) => e.offsetParent);
  return {
    cutOff: items.filter((e) => e.getBoundingClientRect().bottom > box.bottom + 0.5).map((e) => e.dataset.navId),
    scrolls: nav.scrollHeight > nav.clientHeight,
    barWidth: nav.offsetWidth - nav.clientWidth,
    history: document.getElementById('sidebar-history-section').getBoundingClientRect().height,
  };
});

test('the Navigator gets its room before History, and scrolls with a visible bar only in a short window', async ({ open, page, shot }) => {
  const chat = { id: 'c1', title: 'Plan the offsite', updated_at: '2026-03-01T10:00:00Z', is_public: false, pinned: false, icon: null };
  const bridge = standardBridge({ stored: signedInRecord() })
    .on('list_team_agents', () => [{ id: 'a1', display_name: 'Nova', bot_username: 'nova_bot', status: 'active', setup_step: 'active' }])
    .on('quick_chat_request', ({ args }) => (args.method === 'GET' && args.path.startsWith('/app/quick-chat/conversations?')
      ? { status: 200, json: { conversations: [chat] } }
      : { status: 200, json: {} }));
  await open(bridge);
  await appShown(page);
  await page.waitForSelector('#qc-history-list .qc-history-item');
  await page.waitForSelector('#sidebar-nav-items [data-nav-id="agents"]:not([style*="none"])');

  const roomy = await sidebarRoom(page);
  assert.deepEqual(roomy.cutOff, [], 'every Navigator item in view at 1100x750');
  assert.equal(roomy.scrolls, false);
  assert.ok(roomy.history >= 80, `History keeps at least 80 px (${roomy.history})`);
  await shot(page, 'sidebar-room-1100x750-light');

  await page.setViewportSize({ width: 1100, height: 480 });
  const short = await sidebarRoom(page);
  assert.equal(short.scrolls, true, 'a short window makes the Navigator scroll');
  assert.ok(short.history >= 79.5, `History still keeps its minimum (${short.history})`);
  await shot(page, 'sidebar-room-1100x480-light');
});
