// Live shared chat: another participant's turn followed on the live stream
// in either order of its events, and the live-share dialog.
import { test, assert, standardBridge, signedInRecord, appShown, until, toastTexts } from './support/fixtures.mjs';

const SHARED = {
  conversation: { id: 'c1', title: 'Budget plan', is_public: true, share_mode: 'chat', has_password: true, idle_timeout_minutes: 15 },
  messages: [{ id: 'm1', role: 'user', content: 'Start the budget', created_at: '2026-03-02T09:00:00Z' }],
  shareUrl: 'https://brindlefox.example/qc/abc',
  crossSurfaceSync: false,
};

// A signed-in page with one conversation in the history; live streams stay
// open until the test ends them (`bridge.live`), service calls are recorded.
function liveBridge({ conversation = SHARED } = {}) {
  const bridge = standardBridge({ stored: signedInRecord() });
  bridge.live = [];
  bridge.requests = [];
  bridge.on('quick_chat_live_stream', (args) => new Promise((resolve) => bridge.live.push({ ...args, end: resolve })));
  bridge.on('quick_chat_cancel', () => null);
  bridge.on('list_composio_toolkits', () => [{ slug: 'gmail', name: 'Gmail', is_connected: true }, { slug: 'slack', name: 'Slack <b>', is_connected: true }]);
  bridge.on('quick_chat_request', ({ args }) => {
    bridge.requests.push(args);
    const { method, path } = args;
    if (method === 'GET' && path.startsWith('/app/quick-chat/conversations?')) {
      return { status: 200, json: { conversations: [{ id: 'c1', title: 'Budget plan', is_public: true, updated_at: '2026-03-02T09:00:00Z' }] } };
    }
    if (method === 'GET' && path === '/app/quick-chat/conversations/c1') return { status: 200, json: conversation };
    if (path.endsWith('/share')) return { status: 200, json: { shareUrl: SHARED.shareUrl, is_public: true } };
    return { status: 200, json: { ok: true } };
  });
  return bridge;
}

async function openShared(open, bridge, options) {
  const page = await open(bridge, options);
  await appShown(page);
  await page.click('#qc-history-list [data-id="c1"]');
  await page.waitForSelector('#qc-messages .qc-row');
  await until(() => bridge.live.length === 1, 'the live stream');
  return page;
}

const emitLive = (page, requestId, events) => page.evaluate(([id, list]) => {
  for (const [event, data] of list) window.__corvane_emit('quick-chat-live', { request_id: id, event, data });
}, [requestId, events]);

const rows = (page) => page.$$eval('#qc-messages .qc-row', (els) => els.map((el) => {
  if (el.querySelector('.qc-typing')) return '…';
  const author = el.querySelector('.qc-author-label')?.textContent;
  const text = el.querySelector('.qc-bubble')?.textContent.trim();
  return author ? `${author}: ${text}` : text;
}));

const guest = { senderParticipantId: 'p-sam' };
const question = { id: 'm2', role: 'user', content: 'Add <b>travel</b> costs', author_name: 'Sam "S"', author_participant_id: 'p-sam' };
const answer = { id: 'm3', role: 'assistant', content: 'Added travel costs.' };

for (const order of ['reply, then turn_done', 'turn_done, then reply']) {
  test(`another participant's turn (${order}) shows the question and the reply and leaves no typing placeholder`, async ({ open }) => {
    const bridge = liveBridge();
    const page = await openShared(open, bridge);
    const { requestId, conversationId } = bridge.live[0];
    assert.equal(conversationId, 'c1');
    await emitLive(page, requestId, [['ready', { youParticipantId: 'p-me' }], ['turn_start', guest], ['message', { message: question, ...guest }]]);
    await page.waitForFunction(() => document.querySelectorAll('#qc-messages .qc-typing').length === 1);
    const end = [['message', { message: answer, ...guest }], ['turn_done', guest]];
    await emitLive(page, requestId, order.startsWith('reply') ? end : end.reverse());
    await page.waitForFunction(() => !document.querySelector('#qc-messages .qc-typing'));
    assert.deepEqual(await rows(page), ['Start the budget', 'Sam "S": Add <b>travel</b> costs', 'Added travel costs.']);
    assert.equal(await page.$$eval('#qc-messages .qc-row.other b', (b) => b.length), 0);
    // A late copy of the reply is not shown twice.
    await emitLive(page, requestId, [['message', { message: answer, ...guest }]]);
    assert.equal((await rows(page)).length, 3);
  });
}

test('the live-share dialog: settings from the share state, a cancelled full grant sends nothing, a generated password', async ({ open, shot }) => {
  const bridge = liveBridge();
  const page = await openShared(open, bridge);
  assert.equal(await page.$eval('#qc-live-toggle', (b) => [b.className.includes('is-live'), b.title].join()), 'true,Live — manage sharing');
  await page.click('#qc-live-toggle');
  await page.waitForSelector('#qc-live-pop:not(.hidden)');
  assert.equal(await page.$eval('#qc-live-url', (i) => i.value), SHARED.shareUrl);
  assert.equal(await page.$eval('#qc-share-mode-seg .active', (b) => b.textContent), 'Can chat');
  assert.equal(await page.textContent('#qc-pw-status'), 'Password set');
  assert.equal(await page.isVisible('#qc-pw-remove'), true);
  assert.equal(await page.textContent('#qc-idle-label'), '15 minutes');
  assert.equal(await page.isVisible('#qc-live-off'), false);

  const patches = () => bridge.requests.filter((r) => r.method === 'PATCH').length;
  await page.click('#qc-apps-seg [data-value="all"]');
  await page.waitForSelector('#modal-confirm:not(.hidden)');
  assert.equal(await page.textContent('#modal-confirm-title'), 'Grant full access?');
  await page.click('#modal-confirm .btn-secondary');
  assert.equal(await page.$eval('#qc-apps-seg .active', (b) => b.textContent), 'None');
  assert.equal(patches(), 0);

  await page.click('#qc-apps-seg [data-value="selected"]');
  await until(() => patches() === 1, 'the settings update');
  assert.equal(bridge.requests.find((r) => r.method === 'PATCH').body.guestAppsMode, 'selected');
  await page.focus('#qc-apps-input');
  await page.waitForSelector('#qc-apps-suggest .qc-picker-item');
  assert.deepEqual(await page.$$eval('#qc-apps-suggest .qc-picker-item', (els) => els.map((e) => e.textContent)), ['Gmail', 'Slack <b>']);
  await page.click('#qc-apps-suggest [data-slug="slack"]');
  await until(() => patches() === 2, 'the app added');
  assert.deepEqual(bridge.requests.filter((r) => r.method === 'PATCH')[1].body.guestAppSlugs, ['slack']);

  await page.click('button[title="Generate a secure password"]');
  const pw = await page.$eval('#qc-pw-input', (i) => i.value);
  assert.match(pw, /^[A-HJ-NP-Za-km-np-z2-9]{20}$/);
  assert.equal(await page.textContent('#qc-pw-status'), 'Generated & copied — click "Set password" to apply');
  assert.equal(patches(), 2); // nothing is sent until "Set password"
  await shot(page, 'chat-live-share-dialog');

  await page.click('#qc-live-backdrop', { position: { x: 5, y: 5 } });
  await page.waitForSelector('#qc-live-pop.hidden', { state: 'attached' });
  assert.deepEqual(await toastTexts(page), []);
});

test('a live link for a new chat makes the conversation first, then the link', async ({ open }) => {
  const bridge = liveBridge();
  bridge.on('quick_chat_request', ({ args }) => {
    bridge.requests.push(args);
    if (args.method === 'POST' && args.path === '/app/quick-chat/conversations') return { status: 200, json: { conversation: { id: 'c9' } } };
    if (args.path === '/app/quick-chat/conversations/c9/share') return { status: 200, json: { shareUrl: 'https://x.example/qc/9', share_mode: 'view' } };
    if (args.path.startsWith('/app/quick-chat/conversations?')) return { status: 200, json: { conversations: [] } };
    return { status: 200, json: { ok: true } };
  });
  const page = await open(bridge);
  await appShown(page);
  await page.waitForSelector('#qc-live-toggle');
  // The teaser shows after five typed characters; opening the dialog dismisses it for good.
  await page.click('#qc-input');
  await page.keyboard.type('Plan');
  assert.equal(await page.isVisible('#qc-live-teaser'), false);
  await page.keyboard.type(' the offsite');
  await page.waitForSelector('#qc-live-teaser:not(.hidden)');
  await page.click('#qc-live-toggle');
  assert.equal(await page.isVisible('#qc-live-teaser'), false);
  assert.equal(await page.evaluate(() => localStorage.getItem('cvn_live_teaser_dismissed')), '1');
  assert.equal(await page.isVisible('#qc-live-on'), false);
  await page.click('#qc-live-enable');
  await until(() => bridge.live.length === 1, 'the live stream of the new conversation');
  const calls = bridge.requests.filter((r) => r.method === 'POST').map((r) => r.path);
  assert.deepEqual(calls.slice(0, 2), ['/app/quick-chat/conversations', '/app/quick-chat/conversations/c9/share']);
  assert.equal(bridge.live[0].conversationId, 'c9');
  await page.waitForSelector('#qc-live-on:not(.hidden)');
  assert.equal(await page.$eval('#qc-live-url', (i) => i.value), 'https://x.example/qc/9');
  assert.ok((await toastTexts(page)).includes('Live link created — copied to clipboard'));
  // The service is told what the dialog then shows: the untouched boxes' defaults.
  const body = bridge.requests.find((r) => r.path === '/app/quick-chat/conversations/c9/share').body;
  assert.deepEqual([body.showModel, body.showPresence, body.lockWhenOwnerAway], [true, true, false]);
  assert.deepEqual(await page.$$eval('#qc-show-model, #qc-show-presence, #qc-lock-away', (els) => els.map((e) => e.checked)), [true, true, false]);
});

test('the live-share dialog by keyboard: focus inside, Escape closes its drop-down, then the dialog, and focus goes back to the toggle', async ({ open }) => {
  const bridge = liveBridge();
  const page = await openShared(open, bridge);
  await page.focus('#qc-live-toggle');
  await page.keyboard.press('Enter');
  await page.waitForSelector('#qc-live-pop:not(.hidden)');
  await until(() => page.evaluate(() => document.getElementById('qc-live-pop').contains(document.activeElement)), 'focus inside');
  // The settings are drawn again once the share state is read.
  await until(async () => (await page.textContent('#qc-idle-label')) === '15 minutes', 'the share state');
  await page.focus('.qc-live-more summary');
  await page.keyboard.press('Enter'); // More settings
  await page.focus('#qc-idle-btn');
  // Scrolling the button into view closes open drop-downs: let that scroll pass first.
  await page.waitForTimeout(100);
  await page.keyboard.press('Enter');
  await page.waitForSelector('#qc-idle-menu:not(.hidden)');
  await page.keyboard.press('Escape');
  await page.waitForSelector('#qc-idle-menu.hidden', { state: 'attached' });
  assert.equal(await page.isVisible('#qc-live-pop'), true);
  await page.keyboard.press('Escape');
  await page.waitForSelector('#qc-live-pop.hidden', { state: 'attached' });
  assert.equal(await page.evaluate(() => document.activeElement?.id), 'qc-live-toggle');
});
