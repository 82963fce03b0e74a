// Background polls, desktop alerts, the activity feed and the update notice,
// on a scripted bridge with the page's clock under the test's control.
import {
  test, assert, standardBridge, signedInRecord, appShown, until, settle, toastTexts, T0,
} from './support/fixtures.mjs';

const ALERTS_ON = JSON.stringify({ desktopEnabled: true });

// Records the desktop alerts the page shows through the web Notification API.
async function recordAlerts(page) {
  await page.addInitScript(() => {
    window.__alerts = [];
    class FakeNotification {
      static permission = 'granted';
      static requestPermission() { return Promise.resolve('granted'); }
      constructor(title, options) { window.__alerts.push({ title, body: options?.body ?? '' }); }
    }
    Object.defineProperty(window, 'Notification', { value: FakeNotification, configurable: true });
  });
}

async function withPrefs(page, prefs) {
  await page.addInitScript((p) => localStorage.setItem('bf_desktop_notif_prefs_v1', p), prefs);
}

test('an inbox event delivered twice becomes exactly one toast, and reloads the inbox', async ({ open, page }) => {
  const event = { type: 'inbox_new', item_id: 'i-7', occurred_at: '2026-03-02T10:00:03Z', message: 'Review <b>Q3</b> & "notes"' };
  const answers = [
    { ok: true, events: [event], next_cursor: 'c1' },
    { ok: true, events: [event], next_cursor: '' }, // the same event again, and an empty cursor
    { ok: true, events: [], next_cursor: 'c2' },
  ];
  const bridge = standardBridge({ stored: signedInRecord() })
    .on('poll_inbox_events', () => answers.shift() ?? { ok: true, events: [], next_cursor: 'c9' });
  await open(bridge);
  await appShown(page);
  assert.equal(bridge.callsOf('poll_inbox_events').length, 0, 'nothing before the first round');
  await page.clock.fastForward(5_000);
  await until(async () => (await toastTexts(page)).includes('New inbox item: Review <b>Q3</b> & "notes"'), 'the toast');
  assert.equal(await page.locator('.notif b').count(), 0, 'the message is shown as text');
  // The first poll starts from the time of sign-in (the page's clock starts at T0).
  const first = bridge.callsOf('poll_inbox_events')[0].args;
  assert.equal(first.limit, 100);
  const since = Date.parse(first.cursor) - T0;
  assert.ok(since >= 0 && since < 5_000, `cursor ${first.cursor}`);
  await until(async () => bridge.callsOf('list_inbox_items').length === 2, 'the inbox reload');
  await page.clock.fastForward(30_000);
  await until(async () => bridge.callsOf('poll_inbox_events').length === 2, 'the second round');
  await page.clock.fastForward(30_000);
  await until(async () => bridge.callsOf('poll_inbox_events').length === 3, 'the third round');
  // The empty cursor did not replace the good one.
  assert.equal(bridge.callsOf('poll_inbox_events')[2].args.cursor, 'c1');
  await settle();
  const texts = (await toastTexts(page)).filter((t) => t.startsWith('New inbox item'));
  assert.ok(texts.length <= 1, `toasts ${texts}`);
  assert.equal(bridge.callsOf('list_inbox_items').length, 2, 'the repeat changed nothing');
});

test('a desktop notification becomes one alert and one toast, acknowledged once; an empty message only alerts', async ({ open, page }) => {
  await recordAlerts(page);
  await withPrefs(page, ALERTS_ON);
  const notifications = [
    { id: 'n1', title: 'Build <done>', message: 'All green' },
    { id: 'n2', title: '', message: '' },
  ];
  let round = 0;
  const bridge = standardBridge({ stored: signedInRecord() })
    .on('poll_desktop_notifications', () => ({ ok: true, notifications: round++ < 2 ? notifications : [], next_cursor: `c${round}` }))
    .on('ack_desktop_notifications', () => ({ ok: true }));
  await open(bridge);
  await appShown(page);
  await page.clock.fastForward(5_000);
  await until(async () => bridge.callsOf('ack_desktop_notifications').length === 1, 'the acknowledgement');
  assert.deepEqual(bridge.callsOf('ack_desktop_notifications')[0].args, { ids: ['n1', 'n2'] });
  assert.deepEqual(await page.evaluate(() => window.__alerts), [{ title: 'Build <done>', body: 'All green' }, { title: 'Corvane', body: '' }]);
  assert.deepEqual((await toastTexts(page)).filter((t) => t === 'All green'), ['All green']);
  // The same two again: nothing shown, nothing acknowledged.
  await page.clock.fastForward(30_000);
  await until(async () => bridge.callsOf('poll_desktop_notifications').length === 2, 'the second round');
  await settle();
  assert.equal(await page.evaluate(() => window.__alerts.length), 2);
  assert.equal(bridge.callsOf('ack_desktop_notifications').length, 1);
});

test('polls that fail back off 15, 30 and 60 s; signing out stops them', async ({ open, page }) => {
  const bridge = standardBridge({ stored: signedInRecord() })
    .on('poll_inbox_events', () => { throw 'Network error: Connection refused'; })
    .on('desktop_auth_logout', () => ({ ok: true }));
  await open(bridge);
  await appShown(page);
  const at = [];
  for (const wait of [5_000, 15_000, 30_000, 60_000]) {
    // (The page's clock also runs on by itself: a second of margin.)
    await page.clock.fastForward(wait - 1_000);
    const before = bridge.callsOf('poll_inbox_events').length;
    await settle(50);
    assert.equal(bridge.callsOf('poll_inbox_events').length, before, `early round before ${wait}`);
    await page.clock.fastForward(1_000);
    await until(async () => bridge.callsOf('poll_inbox_events').length === before + 1, `the round after ${wait}`);
    at.push(wait);
  }
  await page.click('button:has-text("Sign Out")');
  const count = bridge.callsOf('poll_inbox_events').length;
  await page.clock.fastForward(200_000);
  await settle();
  assert.equal(bridge.callsOf('poll_inbox_events').length, count);
});

test('the update notice shows the version as text; a dismissal holds until another version', async ({ open, page }) => {
  const versions = ['0.3.17<img src=x onerror="window.__pwned=1">', '0.3.17<img src=x onerror="window.__pwned=1">', '0.3.18'];
  const bridge = standardBridge({ stored: signedInRecord() })
    .on('check_update_available', () => ({ available: true, current_version: '0.3.16', new_version: versions.shift() ?? '0.3.18' }))
    .on('install_update', () => { throw 'Signature check failed'; })
    // Twelve hours pass: the session is refreshed meanwhile.
    .on('desktop_auth_refresh', () => ({ access_token: 'at-n', refresh_token: 'rt-n', expires_at: '2030-01-01T00:00:00Z', refresh_expires_at: '2030-02-01T00:00:00Z' }));
  await open(bridge);
  await appShown(page);
  await page.waitForSelector('#update-toast');
  assert.equal(await page.textContent('.update-toast-line'), 'Version 0.3.17<img src=x onerror="window.__pwned=1"> is ready to install.');
  assert.equal(await page.locator('#update-toast img').count(), 0);
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  assert.equal(await page.evaluate(() => document.getElementById('update-dot').classList.contains('hidden')), false);

  await page.click('.update-toast-now');
  await until(async () => (await toastTexts(page)).includes('Update failed — please try again.'), 'the failure toast');
  assert.equal(await page.textContent('.update-toast-now'), 'Update now');

  await page.click('.update-toast-later');
  await page.clock.fastForward(300);
  assert.equal(await page.locator('#update-toast').count(), 0);
  await page.clock.fastForward(6 * 60 * 60 * 1000 + 1_000);
  await until(async () => bridge.callsOf('check_update_available').length === 2, 'the six-hour check');
  await settle();
  assert.equal(await page.locator('#update-toast').count(), 0, 'the dismissed version came back');
  await page.clock.fastForward(6 * 60 * 60 * 1000 + 1_000);
  await until(async () => bridge.callsOf('check_update_available').length === 3, 'the next check');
  await page.waitForSelector('#update-toast');
  assert.equal(await page.textContent('.update-toast-line'), 'Version 0.3.18 is ready to install.');
});

test('the feed: live items, an alert only when the feed is not in view, stale streams dropped', async ({ open, page, shot }) => {
  await recordAlerts(page);
  await withPrefs(page, ALERTS_ON);
  const items = [
    { id: 'g1', type: 'task_run', title: 'T-1 finished', preview: 'The **report** is ready', read: false, created_at: '2026-03-02T09:58:00Z', data: { task_code: 'T-1' } },
    { id: 'g2', type: 'system', title: 'Welcome', preview: '', read: true, created_at: '2026-03-01T09:00:00Z', data: {} },
  ];
  const bridge = standardBridge({ stored: signedInRecord() })
    .on('gleanwire_request', ({ args }) => {
      if (args.path.startsWith('/app/gleanwire/items')) return { status: 200, json: { items, counts: { unseen: 1 } } };
      return { status: 200, json: { ok: true } };
    })
    .on('gleanwire_stream', () => new Promise(() => {})); // stays open
  await open(bridge);
  await appShown(page);
  await until(async () => bridge.callsOf('gleanwire_stream').length === 1, 'the stream');
  const requestId = bridge.callsOf('gleanwire_stream')[0].args.requestId;
  assert.match(requestId, /^gleanwire-\d+-\d+$/);
  assert.equal(await page.evaluate(() => document.getElementById('gleanwire-btn').classList.contains('hidden')), false);

  const item = { id: 'g3', type: 'task_run', title: 'T-9 <done>', preview: 'ok', read: false, created_at: '2026-03-02T10:00:00Z', data: { task_code: 'T-9' } };
  // A payload of another request is dropped.
  await bridge.emit('gleanwire-change', { request_id: 'gleanwire-old', event: 'gleanwire', data: JSON.stringify({ type: 'item', item, notify: true }) });
  await settle();
  assert.equal(await page.evaluate(() => window.__alerts.length), 0);
  await bridge.emit('gleanwire-change', { request_id: requestId, event: 'gleanwire', data: JSON.stringify({ type: 'item', item, notify: true }) });
  await until(async () => (await page.evaluate(() => window.__alerts.length)) === 1, 'the alert');
  assert.deepEqual(await page.evaluate(() => window.__alerts[0]), { title: 'T-9 <done>', body: 'ok' });
  // The same item again raises nothing.
  await bridge.emit('gleanwire-change', { request_id: requestId, event: 'gleanwire', data: JSON.stringify({ type: 'item', item, notify: true }) });

  await page.click('.sidebar-item[data-panel="gleanwire"]');
  await page.waitForSelector('.cv-row');
  assert.equal(await page.locator('.cv-row .cv-preview strong').textContent(), 'report');
  assert.equal(await page.locator('.cv-row').count(), 2);
  await until(async () => bridge.callsOf('gleanwire_request').some((c) => c.args.args.path === '/app/gleanwire/seen'), 'seen');
  await shot(page, 'gleanwire-panel-dark');
  // With the feed in view, a new item raises no alert while the window has focus.
  await page.evaluate(() => { document.hasFocus = () => true; });
  const next = { ...item, id: 'g4', title: 'Another' };
  await bridge.emit('gleanwire-change', { request_id: requestId, event: 'gleanwire', data: JSON.stringify({ type: 'item', item: next, notify: true }) });
  await settle();
  assert.equal(await page.evaluate(() => window.__alerts.length), 1);

  // A "system" item opens the feed panel, not another.
  await page.click('.sidebar-item[data-panel="files"]');
  await page.click('#gleanwire-btn');
  await page.waitForSelector('#cv-dropdown:not(.hidden) .cv-dd-item');
  assert.ok((await page.locator('.cv-dd-item').count()) <= 10);
  await page.click('.cv-dd-item[data-cv-open="g2"]');
  await page.waitForSelector('#gleanwire-root');
  assert.equal(await page.evaluate(() => document.getElementById('cv-dropdown').classList.contains('hidden')), true);
  assert.ok(bridge.callsOf('gleanwire_request').some((c) => c.args.args.method === 'POST' && c.args.args.path === '/app/gleanwire/g2/read'));

  // Escape closes the dropdown and is spent on it: nothing beneath sees an
  // unhandled Escape (it would close the dialog or menu under the dropdown too).
  await page.click('#gleanwire-btn');
  await page.waitForSelector('#cv-dropdown:not(.hidden) .cv-dd-item');
  await page.waitForTimeout(20);
  await page.evaluate(() => document.addEventListener('keydown', (e) => { window.__escapeLeft = !e.defaultPrevented; }, { once: true }));
  await page.keyboard.press('Escape');
  assert.equal(await page.evaluate(() => document.getElementById('cv-dropdown').classList.contains('hidden')), true);
  assert.equal(await page.evaluate(() => window.__escapeLeft), false);
});
