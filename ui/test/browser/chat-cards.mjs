// The cards of agent actions, from a scripted stream: each kind drawn in
// its place with the service's text as text, and each answer carried out.
import { test, assert, expect, standardBridge, signedInRecord, until, deferred, toastTexts, APP_INFO } from './support/fixtures.mjs';
import { openChat, sendMessage, emitAll } from './support/chat-stream.mjs';

// Text with quotes and markup, as service data may hold.
const EVIL = '"quoted" <b>bold</b> <img src=x onerror="window.__pwned=1">';
const PIXEL = (color) => `data:image/svg+xml,${encodeURIComponent(`<svg xmlns="http://www.w3.org/2000/svg" width="380" height="244"><rect width="380" height="244" fill="${color}"/></svg>`)}`;

// A signed-in chat whose streams stay open until settled; other service
// calls answer from `bridge.answers` by "METHOD path" (or {}).
function cardsBridge() {
  const bridge = standardBridge({ stored: signedInRecord() });
  bridge.streams = [];
  bridge.answers = new Map();
  bridge.on('quick_chat_stream', (args) => {
    const d = deferred();
    bridge.streams.push({ ...args, settle: d.resolve });
    return d.promise;
  });
  const answer = ({ args }) => {
    const key = `${args.method} ${args.path}`;
    if (args.path.startsWith('/app/quick-chat/models')) return { status: 200, json: { models: [] } };
    const a = bridge.answers.get(key);
    if (typeof a === 'function') return a(args);
    return a ?? { status: 200, json: {} };
  };
  for (const cmd of ['quick_chat_request', 'desktop_takeover_request', 'mcp_servers_request', 'projects_request', 'runbooks_request']) bridge.on(cmd, answer);
  return bridge;
}

// One finished turn whose reply carries the given card events.
async function replyWith(page, bridge, events, { text = 'Show me', convId = 'conv-1' } = {}) {
  const stream = await sendMessage(page, bridge, text);
  await emitAll(page, stream.requestId, [['start', { turnId: 't', conversationId: convId }], ['delta', { text: 'Here you go.' }], ...events, ['done', { conversationId: convId }]]);
  stream.settle(null);
  await page.waitForFunction(() => !document.querySelector('.qc-streaming'));
  return stream;
}

const lastReply = '.qc-row.assistant:last-of-type';
const opened = (bridge) => bridge.callsOf('plugin:shell|open').map((c) => c.args.path);
const sentMessages = (bridge) => bridge.streams.map((s) => s.body.message);

const ALL_CARDS = [
  ['clarify', { plan: `Plan ${EVIL}`, questions: [{ question: `Which ${EVIL}?`, options: [`A ${EVIL}`, 'B'], multi: true }, { question: 'Tone?', options: ['Formal', 'Casual'] }] }],
  ['suggestions', { suggestions: [`Go ${EVIL}`, 'Stop'] }],
  ['desktop_frame', { shotUrl: PIXEL('#3a6'), caption: 'Opened the site' }],
  ['browser_takeover', { label: `captcha ${EVIL}.`, shotUrl: PIXEL('#a63') }],
  ['mcp_tool_choice', { choices: [{ capability: 'send_mail', chosen: { name: `Mailer ${EVIL}` }, alternatives: [{ serverId: 's"1', name: 'Gmail', isGlobal: true }] }, { capability: 'x', chosen: { name: 'X' }, alternatives: [{ name: 'no server' }] }] }],
  ['github_link_suggested', { label: `Link ${EVIL}` }],
  ['github_setup', { mode: 'add_repo', url: 'https://github.com/apps/corvane' }],
  ['task_created', { id: 'T-1"2', title: `Task ${EVIL}` }],
  ['page_created', { id: 'p1', title: 'Brief', slug: `brief-${EVIL}`, url: 'https://svc.example/p/brief' }],
  ['task_proposal', { tasks: [{ title: `First ${EVIL}`, description: 'Set up' }, { title: 'Second' }], projectId: 'prj/1', pageId: 'p1', pageTitle: `Brief ${EVIL}` }],
  ['runbook_proposal', { proposal: { name: `Digest ${EVIL}`, taskPrompt: 'Sum up the day', schedule: { kind: 'weekly', at_hour: 0, at_minute: 5, days_of_week: [1, 3] }, delivery: `email ${EVIL}` } }],
  ['ad', { impUrl: 'http://127.0.0.1:9/imp/1', clickUrl: 'https://ads.example/c', brandName: `Acme ${EVIL}`, title: 'Deals', adText: 'Cheap', sessionId: 's1', renderMode: 'inline' }],
];

test('every card kind is drawn in the order of the reply, service text shown as text', async ({ open }) => {
  const bridge = cardsBridge();
  const page = await openChat(open, bridge);
  await replyWith(page, bridge, ALL_CARDS);

  const order = await page.$$eval(`${lastReply} .qc-ai-wrap > *`, (els) => els.map((e) => e.className.split(' ')[0] + (e.querySelector('.qc-connect') ? '.connect' : '')));
  assert.deepEqual(order.slice(order.indexOf('qc-clarify')), [
    'qc-clarify', 'qc-suggestions', 'qc-frames-btn', 'qc-takeover', 'qc-suggestions', 'qc-suggestions.connect', 'qc-suggestions.connect',
    'qc-created', 'qc-created', 'qc-proposal', 'qc-proposal',
  ]);
  // The sponsored card follows the wrapper, in the same row.
  assert.equal(await page.$eval(`${lastReply} > .qc-ai-wrap + .qc-ad-card`, (e) => e.dataset.qcAdProvider), 'gravity');

  const text = (sel) => page.$eval(`${lastReply} ${sel}`, (e) => e.textContent.replace(/\s+/g, ' ').trim());
  assert.equal(await text('.qc-clarify-plan'), `Plan ${EVIL}`);
  assert.equal(await text('.qc-clarify-text'), `1. Which ${EVIL}? (select all that apply)`);
  assert.equal(await text('.qc-suggest'), `Go ${EVIL}`);
  assert.equal(await page.$eval(`${lastReply} .qc-frames-btn`, (b) => b.title), '1 browser frames');
  assert.equal(await text('.qc-takeover-note'), `The order hit captcha ${EVIL}. Open the live browser to finish that step, then reply continue.`);
  assert.equal(await text('.qc-mcp-choicegroup .qc-mcp-choice-label'), `Used Mailer ${EVIL} for send mail. Switch?`);
  assert.equal(await page.$$eval(`${lastReply} .qc-mcp-choicegroup`, (g) => g.length), 1, 'the choice without a server draws nothing');
  assert.deepEqual(await page.$$eval(`${lastReply} .qc-connect`, (b) => b.map((e) => e.textContent.trim())), [`Link ${EVIL}`, 'Add a repository']);
  assert.equal(await text('.qc-task-chip .qc-chip-open'), 'View Task T-1"2');
  assert.equal(await page.$eval(`${lastReply} .qc-task-chip .qc-chip-open`, (b) => b.title), `Task ${EVIL}`);
  assert.equal(await text('.qc-page-chip .qc-chip-open'), `View Page brief-${EVIL}`);
  assert.equal(await text('.qc-task-proposal .qc-proposal-ref'), `📄 Reference: Brief ${EVIL}`);
  assert.equal(await text('.qc-task-proposal .qc-proposal-create'), 'Create 2 tasks');
  assert.equal(await page.$eval(`${lastReply} .qc-rbk-proposal input`, (i) => i.value), `Digest ${EVIL}`);
  assert.equal(await text('.qc-rbk-proposal .qc-proposal-schedule'), `Weekly on Mon, Wed at 12:05 AM · email ${EVIL}`);
  assert.equal(await text('.qc-ad-brand'), `Acme ${EVIL}`);
  // Nothing of the service's markup became elements.
  assert.equal(await page.$$eval('.qc-messages b:not(.qc-mcp-choice-label b), .qc-messages img[src="x"]', (els) => els.length), 0);
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
});

test('answers: suggestions, clarify picks, "Build it" and the take-over send messages; the take-over opens the live browser', async ({ open }) => {
  const bridge = cardsBridge();
  bridge.answers.set('POST /app/desktop/takeover', { status: 200, json: { url: '/live/s1' } });
  const page = await openChat(open, bridge);
  await replyWith(page, bridge, ALL_CARDS.slice(0, 4));

  // Multi-choice picks toggle; single ones switch.
  const option = (n) => page.click(`${lastReply} .qc-clarify-opt >> nth=${n}`);
  for (const n of [1, 0, 2, 3]) await option(n); // B, A, Formal, Casual
  assert.deepEqual(await page.$$eval(`${lastReply} .qc-clarify-opt.sel`, (b) => b.map((e) => e.textContent)), [`A ${EVIL}`, 'B', 'Casual']);
  await page.click(`${lastReply} .qc-clarify-send`);
  await until(() => bridge.streams.length === 2, 'the answers');
  assert.equal(sentMessages(bridge)[1], `1. Which ${EVIL}? → B, A ${EVIL}\n2. Tone? → Casual`);
  // While that reply is in flight, cards send nothing.
  await page.click('.qc-row.assistant >> nth=0 >> .qc-suggest >> nth=1');
  await page.waitForTimeout(100);
  assert.equal(bridge.streams.length, 2);
  bridge.streams[1].settle(null);
  await page.waitForFunction(() => !document.querySelector('.qc-streaming'));

  await replyWith(page, bridge, ALL_CARDS.slice(0, 4));
  await page.click(`${lastReply} .qc-clarify-build`);
  await until(() => bridge.streams.length === 4, 'Build it');
  assert.equal(sentMessages(bridge)[3], 'Approved — build it');
  bridge.streams[3].settle(null);
  await page.waitForFunction(() => !document.querySelector('.qc-streaming'));

  await replyWith(page, bridge, ALL_CARDS.slice(0, 4));
  await page.click(`${lastReply} .qc-suggest >> text=Stop`);
  await until(() => bridge.streams.length === 6, 'the suggestion');
  assert.equal(sentMessages(bridge)[5], 'Stop');
  bridge.streams[5].settle(null);
  await page.waitForFunction(() => !document.querySelector('.qc-streaming'));

  await replyWith(page, bridge, ALL_CARDS.slice(0, 4));
  await page.click(`${lastReply} .qc-takeover >> text=Take over the browser`);
  await until(() => opened(bridge).length === 1, 'the live browser');
  assert.deepEqual(opened(bridge), [`${APP_INFO.base_url}/live/s1`]);
  bridge.answers.set('POST /app/desktop/takeover', { status: 200, json: {} });
  await page.click(`${lastReply} .qc-takeover >> text=Take over the browser`);
  await until(async () => (await toastTexts(page)).includes('Could not open the live browser: no session'), 'the failure toast');
  bridge.answers.set('POST /app/desktop/takeover/done', { status: 500, json: { error: 'gone' } });
  await page.click(`${lastReply} .qc-takeover >> text=I'm done — resume`);
  await until(() => bridge.streams.length === 8, 'continue');
  assert.equal(sentMessages(bridge)[7], 'continue');
  assert.deepEqual(bridge.callsOf('desktop_takeover_request').map((c) => c.args.args.path).filter((p) => p.startsWith('/app/desktop/')), ['/app/desktop/takeover', '/app/desktop/takeover', '/app/desktop/takeover/done']);
});

test('frames viewer: opens on the newest frame, types its caption, steps, follows new frames; expired shots become notes', async ({ open }) => {
  const bridge = cardsBridge();
  const page = await openChat(open, bridge);
  const stream = await sendMessage(page, bridge, 'Browse');
  const frame = (n, caption = `Step ${n}`) => ['desktop_frame', { shotUrl: PIXEL(`#${n}${n}${n}`), caption }];
  await emitAll(page, stream.requestId, [['start', { turnId: 't', conversationId: 'c' }], frame(1), frame(2), frame(3, `Typed "${EVIL}"`)]);
  await page.waitForSelector('.qc-frames-btn');
  assert.equal(await page.$$eval('.qc-frames-btn img', (i) => i.length), 3);
  assert.equal(await page.$eval('.qc-frames-badge', (b) => b.textContent), '3');
  assert.equal(await page.$eval('.qc-frames-btn img:last-child', (i) => i.alt), 'Live browser frames');

  await page.click('.qc-frames-btn');
  await expect(page.locator('#modal-qc-frames')).toBeVisible();
  assert.equal(await page.textContent('#modal-qc-frames-title'), 'Browser Timeline');
  await page.clock.runFor(16 * 40);
  assert.equal(await page.textContent('#qc-frames-counter'), `3 / 3 — Typed "${EVIL}"`);
  assert.equal(await page.$eval('#qc-frames-next', (b) => b.disabled), true);
  await page.click('#qc-frames-prev');
  await page.clock.runFor(200);
  assert.equal(await page.textContent('#qc-frames-counter'), '2 / 3 — Step 2');
  // Not following: a new frame is added behind the one shown.
  await emitAll(page, stream.requestId, [frame(4)]);
  await page.clock.runFor(200);
  assert.equal(await page.textContent('#qc-frames-counter'), '2 / 4 — Step 2');
  await page.click('#qc-frames-next');
  await page.click('#qc-frames-next');
  await emitAll(page, stream.requestId, [frame(5, '')]);
  await page.clock.runFor(50);
  assert.equal(await page.textContent('#qc-frames-counter'), '5 / 5');
  assert.equal(await page.$eval('#qc-frames-img', (i) => i.getAttribute('src')), PIXEL('#555'));
  await page.click('#modal-qc-frames .quick-overlay-close');

  // A thumbnail that no longer loads: the whole stack becomes the note.
  await emitAll(page, stream.requestId, [['desktop_frame', { shotUrl: 'http://127.0.0.1:9/gone.png' }], ['browser_takeover', { note: 'Log in.', shotUrl: 'http://127.0.0.1:9/gone2.png' }]]);
  await page.waitForSelector('.qc-ai-wrap > .qc-shot-expired');
  assert.equal(await page.$$eval('.qc-frames-btn', (b) => b.length), 0);
  assert.equal((await page.textContent('.qc-ai-wrap > .qc-shot-expired')).trim(), 'Progress thumbnails expired');
  await page.waitForSelector('.qc-takeover .qc-shot-expired');
  assert.equal((await page.textContent('.qc-takeover .qc-shot-expired')).trim(), 'Screenshot expired — open the live browser to see where it is now');
});

test('MCP choice, GitHub prompts and created items', async ({ open }) => {
  const bridge = cardsBridge();
  const page = await openChat(open, bridge);
  await replyWith(page, bridge, [
    ALL_CARDS[4],
    ['github_link_suggested', { path: 'evil.example/x' }],
    ['github_setup', { mode: 'connect', url: '/app/github' }],
    ALL_CARDS[7], ALL_CARDS[8],
  ]);
  await page.click(`${lastReply} .qc-mcp-choicegroup >> text=Use Gmail`);
  await page.waitForSelector(`${lastReply} .qc-mcp-choice-done`);
  assert.equal((await page.textContent(`${lastReply} .qc-mcp-choice-done`)).trim(), `Will use Gmail for send mail from now on.`);
  assert.deepEqual(bridge.callsOf('mcp_servers_request').map((c) => c.args.args), [
    { method: 'POST', path: '/app/mcp-servers/tool-preference', body: { capability: 'send_mail', mode: 'pinned', serverId: 's"1', isGlobal: true } },
  ]);

  // A link path that is no path opens nothing; the set-up path joins the service's address.
  await page.click(`${lastReply} .qc-connect >> text=Link GitHub`);
  await page.click(`${lastReply} .qc-connect >> text=Connect GitHub`);
  await until(() => opened(bridge).length === 1, 'the set-up page');
  await page.waitForTimeout(100);
  assert.deepEqual(opened(bridge), ['https://app.brindlefox.com/app/github']);

  // A copy is reported done only when the clipboard took it.
  await page.evaluate(() => {
    window.__copied = [];
    navigator.clipboard.writeText = async (t) => { window.__copied.push(t); };
  });
  await page.click(`${lastReply} .qc-page-chip .qc-chip-copy`);
  await page.click(`${lastReply} .qc-task-chip .qc-chip-copy`);
  await until(async () => (await toastTexts(page)).includes('Copied task ID'), 'the copy toasts');
  assert.deepEqual(await page.evaluate(() => window.__copied), ['https://svc.example/p/brief', 'T-1"2']);
  assert.ok((await toastTexts(page)).includes('Copied page link'));
  await page.evaluate(() => {
    navigator.clipboard.writeText = () => Promise.reject(new Error('denied'));
    document.execCommand = () => false;
  });
  await page.click(`${lastReply} .qc-task-chip .qc-chip-copy`);
  await until(async () => (await toastTexts(page)).includes('Could not copy to the clipboard'), 'the failed copy');
  await page.click(`${lastReply} .qc-task-chip .qc-chip-open`);
  await until(() => bridge.callsOf('tasks_request').some((c) => c.args.args.path.includes(encodeURIComponent('T-1"2'))), 'the task editor');
});

test('task and runbook proposals: remove, create once, kick off once per conversation', async ({ open }) => {
  const bridge = cardsBridge();
  const commit = deferred();
  bridge.answers.set(`POST /app/projects/${encodeURIComponent('prj/1')}/wizard/commit`, () => commit.promise);
  bridge.answers.set('POST /app/runbooks/wizard/commit', { status: 200, json: { scheduled: true, runbook: { name: 'Digest', public_id: 'RB-9' } } });
  const page = await openChat(open, bridge);
  await replyWith(page, bridge, [ALL_CARDS[9], ALL_CARDS[10]]);
  const create = `${lastReply} .qc-task-proposal .qc-proposal-create`;

  await page.click(`${lastReply} .qc-proposal-remove >> nth=0`);
  assert.equal(await page.textContent(create), 'Create 1 task');
  await page.click(`${lastReply} .qc-proposal-remove >> nth=0`);
  assert.equal(await page.textContent(create), 'Create 0 tasks');
  assert.equal(await page.$eval(create, (b) => b.disabled), true);

  await replyWith(page, bridge, [ALL_CARDS[9]]);
  await page.click(`${lastReply} .qc-proposal-remove >> nth=1`);
  await page.click(create);
  await page.waitForSelector(`${create}:disabled`);
  await page.click(create, { force: true });
  commit.resolve({ status: 200, json: { created: [{ id: 1 }] } });
  const second = '.qc-row.assistant >> nth=1 >> .qc-task-proposal';
  await page.waitForSelector(`${second}.is-committed`);
  assert.equal((await page.textContent(`${second} >> .qc-proposal-done`)).trim(), 'Created 1 task linked to the project brief');
  const commits = bridge.callsOf('projects_request');
  assert.equal(commits.length, 1);
  assert.deepEqual(commits[0].args.args.body, { tasks: [{ title: `First ${EVIL}`, description: 'Set up' }], pageId: 'p1', conversationId: 'conv-1' });
  await until(() => bridge.streams.length === 3, 'the kick-off');
  assert.equal(sentMessages(bridge)[2], 'The tasks are created — what should I start with first?');
  bridge.streams[2].settle(null);
  await page.waitForFunction(() => !document.querySelector('.qc-streaming'));

  // A second proposal in the same conversation does not kick off again.
  bridge.answers.set(`POST /app/projects/${encodeURIComponent('prj/1')}/wizard/commit`, { status: 200, json: { alreadyCommitted: true } });
  await replyWith(page, bridge, [ALL_CARDS[9]]);
  assert.equal(await page.$$eval('.qc-task-proposal.is-committed', (p) => p.length), 1);
  await page.click(create);
  await page.waitForSelector(`${lastReply} .qc-task-proposal.is-committed`);
  assert.equal((await page.textContent(`${lastReply} .qc-proposal-done`)).trim(), 'Created 2 tasks linked to the project brief');
  await page.waitForTimeout(150);
  assert.equal(bridge.streams.length, 4);

  // The runbook: typed edits are what is sent; empty instructions are refused.
  const rbk = '.qc-row.assistant >> nth=0 >> .qc-rbk-proposal';
  await page.fill(`${rbk} >> textarea`, '   ');
  await page.click(`${rbk} >> .qc-proposal-create`);
  await until(async () => (await toastTexts(page)).includes('A name and instructions are required.'), 'the refusal');
  await page.fill(`${rbk} >> input`, ' Morning digest ');
  await page.fill(`${rbk} >> textarea`, 'Summarise my inbox');
  await page.click(`${rbk} >> .qc-proposal-create`);
  await page.waitForSelector('.qc-rbk-proposal.is-committed');
  assert.equal((await page.textContent('.qc-rbk-proposal .qc-proposal-done')).trim(), 'Runbook created & scheduled');
  assert.equal((await page.textContent('.qc-rbk-proposal .qc-proposal-open')).trim(), 'Open runbook Digest');
  assert.deepEqual(bridge.callsOf('runbooks_request').map((c) => c.args.args.body), [{
    conversationId: 'conv-1', name: 'Morning digest', taskTitle: 'Morning digest', taskPrompt: 'Summarise my inbox',
    schedule: { kind: 'weekly', at_hour: 0, at_minute: 5, days_of_week: [1, 3] },
  }]);
});

test('sponsored card: one impression however often it is seen, heights only from its own frame, feedback, dialogs and checkout', async ({ open, baseUrl }) => {
  const bridge = cardsBridge();
  const checkout = [{ status: 500, json: { error: 'card declined' } }, { status: 200, json: { checkoutUrl: 'https://pay.example/s/1' } }];
  bridge.answers.set('POST /app/billing/checkout-session', () => checkout.shift());
  const page = await openChat(open, bridge, { theme: 'light' });
  const imp = `${baseUrl}/imp/1?q="x"`;
  const impressions = [];
  page.on('request', (r) => { if (r.url().includes('/imp/')) impressions.push(r.url()); });
  await replyWith(page, bridge, [['ad', { impUrl: imp, clickUrl: 'https://ads.example/c', brandName: `Acme ${EVIL}`, title: 'Deals', sessionId: 's-1', placementId: 'pl', provider: 'px' }]]);

  const card = `${lastReply} .qc-ad-card`;
  const frame = `${card} iframe.qc-ad-iframe`;
  assert.equal(await page.$eval(frame, (f) => f.getAttribute('sandbox')), 'allow-scripts allow-popups allow-popups-to-escape-sandbox');
  assert.equal(await page.$eval(frame, (f) => f.dataset.qcAdIframe), imp);
  // The frame's palette is the page's theme (light here).
  assert.ok(await page.$eval(frame, (f) => f.srcdoc.includes('.qc-ad-title{color:#111;')));
  // The frame reports its content's height.
  await page.waitForFunction((sel) => document.querySelector(sel).style.height !== '', frame);
  const reported = await page.$eval(frame, (f) => parseInt(f.style.height, 10));
  assert.ok(reported >= 40 && reported < 400, `height ${reported}`);
  // The same message from anywhere else changes nothing.
  await page.evaluate((id) => {
    window.postMessage({ t: 'qc-ad-height', id, h: 900 }, '*');
    const other = document.createElement('iframe');
    other.srcdoc = `<script>parent.postMessage({t:'qc-ad-height',id:${JSON.stringify(id)},h:700},'*')<\/script>`;
    document.body.appendChild(other);
  }, imp);
  await page.waitForTimeout(300);
  assert.equal(await page.$eval(frame, (f) => parseInt(f.style.height, 10)), reported);

  // Seen, scrolled away under later replies, seen again: one impression.
  await until(() => impressions.length === 1, 'the impression');
  // Each frame the list draws is noted as it is inserted, before its own
  // script can report a height again.
  await page.evaluate(() => {
    window.drawnFrameStyles = [];
    new MutationObserver((records) => {
      for (const r of records) for (const n of r.addedNodes) {
        if (n.nodeType !== 1) continue;
        for (const f of n.matches('iframe.qc-ad-iframe') ? [n] : n.querySelectorAll('iframe.qc-ad-iframe')) window.drawnFrameStyles.push(f.getAttribute('style'));
      }
    }).observe(document.getElementById('qc-messages'), { childList: true, subtree: true });
  });
  for (let i = 0; i < 3; i++) await replyWith(page, bridge, [['suggestions', { suggestions: Array.from({ length: 12 }, (_, k) => `Suggestion number ${k} with some length`) }]], { text: `More ${i}` });
  const inView = () => page.$eval('.qc-ad-card', (el) => {
    const list = document.getElementById('qc-messages').getBoundingClientRect();
    const r = el.getBoundingClientRect();
    return r.bottom > list.top && r.top < list.bottom;
  });
  assert.equal(await inView(), false);
  for (let i = 0; i < 2; i++) {
    await page.locator('.qc-ad-card').scrollIntoViewIfNeeded();
    assert.equal(await inView(), true);
    await page.waitForTimeout(200);
    await page.evaluate(() => { document.getElementById('qc-messages').scrollTop = 1e6; });
    await page.waitForTimeout(100);
  }
  assert.deepEqual(impressions, [imp.replace(/"/g, '%22')]);
  // Redrawn with the list, the frame starts at the height it had.
  const drawn = await page.evaluate(() => window.drawnFrameStyles);
  assert.ok(drawn.length > 0, 'the list redraws the card');
  assert.deepEqual([...new Set(drawn)], [`height:${reported}px`]);

  // Feedback stays on the card; a click elsewhere on it opens its link.
  const ad = page.locator('.qc-ad-card');
  await ad.locator('[data-qc-ad-fb="down"]').click();
  await until(() => bridge.callsOf('quick_chat_request').some((c) => c.args.args.path === '/app/quick-chat/ad-feedback'), 'the feedback');
  assert.deepEqual(bridge.callsOf('quick_chat_request').find((c) => c.args.args.path === '/app/quick-chat/ad-feedback').args.args.body,
    { provider: 'px', sessionId: 's-1', impUrl: imp, placementId: 'pl', sentiment: 'down' });
  assert.deepEqual(await ad.locator('.qc-ad-fb.sel').evaluateAll((b) => b.map((e) => e.dataset.qcAdFb)), ['down']);
  await ad.locator('.qc-ad-info').click();
  await expect(page.locator('#qc-ad-info-modal')).toContainText("If you don't like an ad, click the");
  await page.keyboard.press('Escape');
  await expect(page.locator('#qc-ad-info-modal')).toHaveCount(0);
  assert.deepEqual(opened(bridge), []);
  await ad.locator('.qc-ad-label').click({ position: { x: 5, y: 5 } });
  await until(() => opened(bridge).length === 1, 'the click address');
  assert.deepEqual(opened(bridge), ['https://ads.example/c']);

  // Checkout: a failure gives the button back and says why; then it goes through.
  await ad.locator('.qc-ad-remove').click();
  const upgrade = page.locator('#qc-ad-upgrade-modal [data-qc-ad-upgrade]');
  const alerts = [];
  page.on('dialog', (d) => { alerts.push(d.message()); d.dismiss(); });
  await upgrade.click();
  await until(() => alerts.length === 1, 'the alert');
  assert.deepEqual(alerts, ['Checkout failed: card declined']);
  await expect(upgrade).toHaveText('Upgrade');
  await expect(upgrade).toBeEnabled();
  await upgrade.click();
  await expect(page.locator('#qc-ad-upgrade-modal')).toHaveCount(0);
  assert.deepEqual(opened(bridge), ['https://ads.example/c', 'https://pay.example/s/1']);
});
