// The chat: a streamed reply patched in place, safe Markdown, stop and
// retry, the model menu, one composer menu at a time.
import { test, assert, standardBridge, signedInRecord, settle, until, deferred, toastTexts } from './support/fixtures.mjs';
import { openChat, sendMessage, emitAll } from './support/chat-stream.mjs';

const MODELS = [
  { id: 'openai/gpt-5', name: 'GPT-5', allowed: true, cost: { free: false, inputPerM: 2.5, outputPerM: 12.4 } },
  { id: 'anthropic/claude', name: 'Claude', allowed: true, cost: { free: false, inputPerM: 3, outputPerM: 15 } },
  { id: '~mistralai/large', name: 'Mistral Large', allowed: false, lockReason: 'needs_credit' },
  { id: 'zeta/free', name: 'Zeta', allowed: true, cost: { free: true } },
  { id: 'acme/locked', name: 'Acme', allowed: false },
];

// A signed-in page whose quick_chat_stream calls stay open until the test
// settles them; `streams` lists them in order.
function chatBridge() {
  const bridge = standardBridge({ stored: signedInRecord() });
  bridge.streams = [];
  bridge.on('quick_chat_stream', (args) => {
    const d = deferred();
    bridge.streams.push({ ...args, settle: d.resolve, fail: d.reject });
    return d.promise;
  });
  bridge.on('quick_chat_request', ({ args }) => {
    if (args.path.startsWith('/app/quick-chat/models')) return { status: 200, json: { models: MODELS } };
    return { status: 200, json: { ok: true } };
  });
  return bridge;
}

const nextFrame = (page) => page.clock.runFor(20);

const REPLY = [
  '## Trip plan\n\n',
  'Here is what I found:\n\n',
  '- **Day 1**: museums\n- Day 2: `hiking`\n\n',
  '| City | Nights |\n|---|---|\n| Lyon | 2 |\n| Nice | 3 |\n\n',
  '```js\nconst total = 2 + 3;\n```\n\n',
  ...Array.from({ length: 40 }, (_, i) => `Stop ${i + 1}: a quiet street with a bakery, a bookshop and a view of the river.\n\n`),
  'Enjoy!',
].join('');

test('a streamed reply of 2,000 deltas is patched in place at most once a frame and ten times a second, and ends as Markdown', async ({ open, shot }) => {
  const bridge = chatBridge();
  const page = await openChat(open, bridge);
  const stream = await sendMessage(page, bridge, 'Plan my trip');
  assert.deepEqual(stream.body, { message: 'Plan my trip', surface: 'desktop', senderClientId: stream.body.senderClientId });
  assert.equal(await page.$eval('#qc-send', (b) => b.title), 'Stop');

  await emitAll(page, stream.requestId, [['start', { turnId: 't1', conversationId: 'conv-1' }], ['reasoning', { text: 'Looking at options…' }], ['work', { label: 'Searching the web' }]]);
  await nextFrame(page);

  // The text arrives in 2,000 pieces, 100 between frames.
  const pieces = [];
  const size = Math.ceil(REPLY.length / 2000);
  for (let i = 0; i < 2000; i++) pieces.push(REPLY.slice(i * size, (i + 1) * size));
  await emitAll(page, stream.requestId, [['delta', { text: pieces[0] }]]);
  await nextFrame(page);
  // Each delta arrives in a task of its own, as native events do; a frame
  // counter runs beside them. Every patch is one batch of DOM changes.
  const seen = await page.evaluate(([id, rest]) => new Promise((resolve) => {
    const list = document.getElementById('qc-messages');
    const bubble = list.querySelector('.qc-streaming');
    window.__streamBubble = bubble;
    const rows = [...list.children];
    const stats = { frames: 0, patches: 0, listChanges: 0, start: performance.now(), elapsed: 0 };
    let counting = true;
    (function frame() {
      if (!counting) return;
      stats.frames += 1;
      requestAnimationFrame(frame);
    }());
    const observer = new MutationObserver((records) => {
      stats.patches += 1;
      stats.listChanges += records.filter((r) => r.target === list).length;
    });
    observer.observe(list, { childList: true, subtree: true, characterData: true, attributes: true });
    const channel = new MessageChannel();
    let i = 0;
    channel.port1.onmessage = () => {
      window.__corvane_emit('quick-chat-stream', { request_id: id, event: 'delta', data: { text: rest[i] } });
      i += 1;
      // A hundred deltas, then the next frame, and so on.
      if (i < rest.length && i % 100 === 0) requestAnimationFrame(() => channel.port2.postMessage(0));
      else if (i < rest.length) channel.port2.postMessage(0);
      // The last pieces may wait out the patch interval: drawn within it.
      else setTimeout(() => requestAnimationFrame(() => requestAnimationFrame(() => {
        stats.elapsed = performance.now() - stats.start;
        counting = false;
        observer.disconnect();
        resolve({
          ...stats,
          sameBubble: list.querySelector('.qc-streaming') === bubble,
          sameRows: [...list.children].every((r, k) => r === rows[k]),
          text: bubble.textContent,
        });
      })), 150);
    };
    channel.port2.postMessage(0);
  }), [stream.requestId, pieces.slice(1)]);
  assert.equal(seen.sameBubble, true, 'the streaming bubble was rebuilt');
  assert.equal(seen.sameRows, true, 'rows were rebuilt');
  assert.equal(seen.listChanges, 0, 'the list itself changed while text streamed');
  const most = Math.min(seen.frames, Math.ceil(seen.elapsed / 100) + 1);
  assert.ok(seen.patches >= 2 && seen.patches <= most, `${seen.patches} patches in ${seen.frames} frames and ${Math.round(seen.elapsed)} ms`);
  assert.ok(seen.text.includes('Enjoy!') && seen.text.includes('const total'), seen.text);

  await emitAll(page, stream.requestId, [['done', { conversationId: 'conv-1', model: 'openai/gpt-5', costMicros: 5000 }], ['suggestions', { suggestions: ['Book hotels'] }]]);
  stream.settle(null);
  await settle();
  const final = await page.evaluate(() => {
    const bubble = document.querySelector('#qc-messages .qc-row.assistant .qc-bubble.qc-md');
    return {
      kept: bubble === window.__streamBubble,
      streaming: document.querySelectorAll('.qc-streaming').length,
      h2: bubble.querySelector('h2')?.textContent,
      items: [...bubble.querySelectorAll('ul li')].map((li) => li.textContent),
      cells: [...bubble.querySelectorAll('table td')].map((td) => td.textContent),
      code: bubble.querySelector('pre code')?.textContent,
      cost: document.querySelector('.qc-cost-pill')?.textContent,
      chip: document.querySelector('.qc-model-chip')?.title,
      thoughts: document.querySelector('.qc-thinking summary')?.textContent.trim(),
      work: document.querySelector('.qc-work .qc-work-label')?.textContent,
      send: document.getElementById('qc-send').title,
    };
  });
  assert.deepEqual(final, {
    kept: true, streaming: 0, h2: 'Trip plan', items: ['Day 1: museums', 'Day 2: hiking'], cells: ['Lyon', '2', 'Nice', '3'],
    code: 'const total = 2 + 3;\n', cost: '$0.0050', chip: 'Model: openai/gpt-5', thoughts: 'Thoughts', work: 'Work', send: 'Send',
  });
  await shot(page, 'chat-reply-dark');
});

test('a reply with handlers, script links and relative links renders inert', async ({ open }) => {
  const bridge = chatBridge();
  const page = await openChat(open, bridge);
  const stream = await sendMessage(page, bridge, 'hi');
  const before = page.url();
  await emitAll(page, stream.requestId, [['delta', {
    text: 'See <img src=x onerror="window.__pwned=1"> [run](javascript:window.__pwned=2) [rel](settings.html) '
      + '[docs](https://example.com/docs) <a href="corvane://auth/callback?code=1">cb</a> <form action="https://e.x"><button id="fb">go</button></form>'
      + '<a href="https://example.com/t" target="_top" data-qc-model="x">t</a><style>body{display:none}</style><iframe src="https://e.x"></iframe>',
  }], ['done', {}]]);
  stream.settle(null);
  await settle();
  const links = await page.$$eval('#qc-messages .qc-md a', (as) => as.map((a) => [a.textContent, a.getAttribute('href'), a.getAttribute('rel')]));
  assert.deepEqual(links, [['run', null, null], ['rel', null, null], ['docs', 'https://example.com/docs', 'noopener noreferrer'], ['cb', null, null], ['t', 'https://example.com/t', 'noopener noreferrer']]);
  assert.equal(await page.$$eval('#qc-messages [onerror], #qc-messages form, #qc-messages #fb, #qc-messages style, #qc-messages iframe, #qc-messages [target], #qc-messages .qc-md [data-qc-model]', (els) => els.length), 0);
  for (const text of ['run', 'rel', 'cb', 'docs']) await page.click(`#qc-messages .qc-md a:text-is("${text}")`);
  await settle();
  assert.equal(page.url(), before);
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  assert.deepEqual(bridge.callsOf('plugin:shell|open').map((c) => c.args.path), ['https://example.com/docs']);
});

test('Stop keeps a partial reply and cancels the stream; Retry of a failed reply refills the composer and sends again', async ({ open }) => {
  const bridge = chatBridge();
  const page = await openChat(open, bridge);
  const first = await sendMessage(page, bridge, 'Write a poem');
  await emitAll(page, first.requestId, [['delta', { text: 'Roses are' }]]);
  await nextFrame(page);
  await page.click('#qc-send'); // the composer is empty: the button stops
  await until(() => bridge.callsOf('quick_chat_cancel').length === 1, 'the cancel command');
  assert.equal(bridge.callsOf('quick_chat_cancel')[0].args.requestId, first.requestId);
  await emitAll(page, first.requestId, [['delta', { text: ' ignored' }]]);
  await nextFrame(page);
  const afterStop = await page.evaluate(() => ({
    replies: [...document.querySelectorAll('#qc-messages .qc-row.assistant .qc-bubble')].map((b) => b.textContent),
    send: document.getElementById('qc-send').title,
  }));
  assert.deepEqual(afterStop, { replies: ['Roses are\n'], send: 'Send' });

  const second = await sendMessage(page, bridge, 'Again please');
  await emitAll(page, second.requestId, [['error', { error: 'The model is busy.', retryable: true }]]);
  second.settle(null);
  await settle();
  assert.equal(await page.textContent('#qc-messages .qc-bubble.failed'), 'Something went wrong. The model is busy.Retry');
  await page.click('.qc-retry');
  await until(() => bridge.streams.length === 3, 'the retried stream');
  assert.equal(bridge.streams[2].body.message, 'Again please');
  const rows = await page.$$eval('#qc-messages .qc-row', (rs) => rs.map((r) => r.className));
  assert.deepEqual(rows, ['qc-row user', 'qc-row assistant', 'qc-row user', 'qc-row assistant']);
});

test('the model menu: default first, favourites, unlocked before locked, prices; a locked model asks for an upgrade', async ({ open }) => {
  const bridge = chatBridge();
  bridge.on('theme_request', ({ args }) => (args.method === 'GET'
    ? { status: 200, json: { advanced_settings: { favorite_models: ['zeta/free', '~mistralai/large'] } } }
    : { status: 200, json: {} }));
  const page = await openChat(open, bridge);
  await page.click('#qc-model-btn');
  await page.waitForSelector('#qc-model-list [data-qc-model="openai/gpt-5"]');
  const items = () => page.$$eval('#qc-model-list > *', (els) => els.map((e) => e.getAttribute('data-qc-model') ?? `[${e.textContent}]`));
  assert.deepEqual(await items(), ['', '[Favorites]', '~mistralai/large', 'zeta/free', '[]', 'openai/gpt-5', 'anthropic/claude', 'acme/locked']);
  assert.equal(await page.textContent('[data-qc-model="openai/gpt-5"] .qc-mi-cost'), '$2.5 / $12 per 1M');
  assert.equal(await page.textContent('[data-qc-model="acme/locked"] .qc-mi-lock'), ' Requires key');

  // Starring puts a model first among the favourites and stores the list.
  await page.click('[data-qc-model="anthropic/claude"] [data-qc-fav]');
  assert.deepEqual((await items()).slice(0, 5), ['', '[Favorites]', 'anthropic/claude', '~mistralai/large', 'zeta/free']);
  const stored = bridge.callsOf('theme_request').filter((c) => c.args.args.method === 'POST').map((c) => c.args.args.body);
  assert.deepEqual(stored, [{ favorite_models: ['anthropic/claude', 'zeta/free', '~mistralai/large'] }]);
  assert.equal(await page.isVisible('#qc-model-menu'), true, 'a star click keeps the menu open');

  // Searching filters by id or name.
  await page.fill('#qc-model-search', 'GPT');
  assert.deepEqual(await items(), ['', 'openai/gpt-5']);
  await page.fill('#qc-model-search', '');

  await page.click('[data-qc-model="~mistralai/large"]');
  assert.equal(await page.isVisible('#qc-model-menu'), false);
  assert.equal(await page.textContent('#qc-model-upgrade-modal .quick-overlay-title'), 'Add credit to use premium models');
  await page.keyboard.press('Escape');
  assert.equal(await page.$('#qc-model-upgrade-modal'), null);

  await page.click('#qc-model-btn');
  await page.click('[data-qc-model="openai/gpt-5"]');
  assert.equal(await page.textContent('#qc-model-label'), 'GPT-5');
  assert.equal(await page.evaluate(() => localStorage.getItem('cv_qc_model')), 'openai/gpt-5');
  const stream = await sendMessage(page, bridge, 'hello');
  assert.equal(stream.body.model, 'openai/gpt-5');
  await page.click('#qc-model-btn');
  await page.click('[data-qc-model=""]');
  assert.equal(await page.evaluate(() => localStorage.getItem('cv_qc_model')), null);
  assert.equal(await page.textContent('#qc-model-label'), 'Default');
});

test('the model menu by keyboard: Enter opens it at its search, arrows pick, Escape gives the focus back', async ({ open }) => {
  const page = await openChat(open, chatBridge());
  const focused = () => page.evaluate(() => document.activeElement?.id || document.activeElement?.getAttribute('data-qc-model'));
  await page.focus('#qc-model-btn');
  await page.keyboard.press('Enter');
  await page.waitForSelector('#qc-model-list [data-qc-model="openai/gpt-5"]');
  assert.equal(await focused(), 'qc-model-search');
  await page.keyboard.type('GPT');
  await page.keyboard.press('ArrowDown');
  assert.equal(await focused(), '', 'the default item first');
  await page.keyboard.press('ArrowDown');
  assert.equal(await focused(), 'openai/gpt-5');
  await page.keyboard.press('ArrowDown');
  assert.equal(await focused(), '', 'round to the top');
  await page.keyboard.press('End');
  await page.keyboard.press('Enter');
  assert.equal(await page.textContent('#qc-model-label'), 'GPT-5');
  assert.equal(await page.isVisible('#qc-model-menu'), false);

  await page.focus('#qc-model-btn');
  await page.keyboard.press('Enter');
  await page.waitForSelector('#qc-model-list [role="menuitem"]');
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('Escape');
  assert.equal(await page.isVisible('#qc-model-menu'), false);
  assert.equal(await focused(), 'qc-model-btn');
});

test('one composer menu open at a time, closed by an outside click; a failed catalogue offers a retry', async ({ open }) => {
  const bridge = chatBridge();
  let failCatalogue = true;
  bridge.on('quick_chat_request', ({ args }) => {
    if (args.path.startsWith('/app/quick-chat/models')) {
      if (failCatalogue) throw 'Network error: connection refused';
      return { status: 200, json: { models: MODELS } };
    }
    if (args.path === '/app/quick-chat/templates') return { status: 200, json: { ok: true, templates: [{ id: 'tp1', name: 'Standup', content: 'Yesterday I…' }] } };
    return { status: 200, json: { ok: true } };
  });
  bridge.on('mcp_servers_request', () => ({ status: 200, json: { servers: [{ id: 's1', name: 'Files', lastStatus: 'ok', toolCount: 3 }] } }));
  const page = await openChat(open, bridge);
  const shown = () => page.evaluate(() => ['qc-model-menu', 'qc-tmpl-menu', 'qc-mcp-menu'].filter((id) => !document.getElementById(id).classList.contains('hidden')));

  await page.click('#qc-model-btn');
  await page.waitForSelector('#qc-model-list .qc-menu-error');
  assert.equal(await page.textContent('#qc-model-list'), 'Could not load models. Retry');
  failCatalogue = false;
  await page.click('#qc-model-list button:text("Retry")');
  await page.waitForSelector('#qc-model-list [data-qc-model="openai/gpt-5"]');

  await page.click('#qc-tmpl-btn');
  assert.deepEqual(await shown(), ['qc-tmpl-menu']);
  await page.waitForSelector('#qc-tmpl-list .qc-tmpl-item');
  await page.click('#qc-mcp-btn');
  assert.deepEqual(await shown(), ['qc-mcp-menu']);
  await page.waitForSelector('#qc-mcp-list .qc-mcp-item');
  await page.click('#qc-model-btn');
  assert.deepEqual(await shown(), ['qc-model-menu']);
  await page.click('.qc-intro');
  assert.deepEqual(await shown(), []);

  // A template goes into the composer.
  await page.click('#qc-tmpl-btn');
  await page.click('#qc-tmpl-list .qc-tmpl-item');
  assert.equal(await page.textContent('#qc-input'), 'Yesterday I…');
  assert.ok((await toastTexts(page)).includes('Template inserted'));
});

test('paste is plain text; a failed clipboard write is reported, not "Copied"', async ({ open, context }) => {
  const bridge = chatBridge();
  const page = await openChat(open, bridge);
  await page.click('#qc-input');
  await page.evaluate(() => {
    const data = new DataTransfer();
    data.setData('text/html', '<b style="color:red">bold</b><img src=x>');
    data.setData('text/plain', 'bold text');
    document.getElementById('qc-input').dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  });
  assert.equal(await page.$eval('#qc-input', (el) => el.innerHTML), 'bold text');
  assert.equal(await page.$eval('#qc-send', (b) => b.disabled), false);

  const stream = await sendMessage(page, bridge, '');
  await emitAll(page, stream.requestId, [['delta', { text: 'Answer' }], ['done', {}]]);
  stream.settle(null);
  await settle();
  await page.evaluate(() => {
    Object.defineProperty(navigator, 'clipboard', { value: { writeText: () => Promise.reject(new Error('denied')) } });
    document.execCommand = () => false;
  });
  await page.hover('#qc-messages .qc-row.assistant');
  await page.click('.qc-msg-actions [title="Copy response"]');
  await settle();
  const toasts = await toastTexts(page);
  assert.ok(!toasts.includes('Copied to clipboard'), toasts.join('|'));
  assert.ok(toasts.includes('Could not copy to the clipboard'), toasts.join('|'));
  await context.grantPermissions(['clipboard-read', 'clipboard-write']);
});

test('attachments: uploaded, attached, sent with the message; one removed while it uploads is deleted afterwards', async ({ open }) => {
  const bridge = chatBridge();
  const uploads = [];
  bridge.on('plugin:dialog|open', () => ['/home/u/report.pdf', '/home/u/slow.png']);
  bridge.on('upload_to_vaultry', ({ paths }) => {
    const d = deferred();
    uploads.push({ path: paths[0], d });
    return d.promise;
  });
  bridge.on('quick_chat_request', ({ args }) => {
    if (args.path === '/app/quick-chat/attach') {
      const id = args.body.fileId;
      return { status: 200, json: { file: { fileId: `att-${id}`, name: id === 'f1' ? 'report.pdf' : 'slow.png', mimeType: 'application/pdf', fileSizeFormatted: '12 KB' } } };
    }
    return { status: 200, json: { ok: true } };
  });
  const page = await openChat(open, bridge);
  await page.click('#qc-attach');
  await until(() => uploads.length === 2, 'two uploads');
  assert.deepEqual(await page.$$eval('.qc-attach-chip', (cs) => cs.map((c) => c.className)), ['qc-attach-chip is-uploading', 'qc-attach-chip is-uploading']);
  assert.equal(await page.$eval('#qc-send', (b) => b.disabled), true);
  // The second is removed while it uploads.
  await page.click('.qc-attach-chip:nth-child(2) .qc-attach-remove');
  uploads[0].d.resolve({ ok: true, uploaded: [{ id: 'f1' }], failed: [] });
  uploads[1].d.resolve({ ok: true, uploaded: [{ id: 'f2' }], failed: [] });
  await until(async () => (await page.$$('.qc-attach-chip:not(.is-uploading)')).length === 1, 'the first attached');
  await until(() => bridge.callsOf('delete_vaultry_file').length === 1, 'the removed file deleted');
  assert.deepEqual(bridge.callsOf('delete_vaultry_file')[0].args, { id: 'att-f2' });
  assert.equal(await page.textContent('.qc-attach-chip .qc-attach-size'), '12 KB');
  assert.equal(await page.$eval('#qc-attach', (b) => b.classList.contains('has-attachments')), true);
  // A message of a file alone.
  await page.click('#qc-send');
  await until(() => bridge.streams.length === 1, 'the stream');
  assert.deepEqual(bridge.streams[0].body.attachments, [{ fileId: 'att-f1' }]);
  assert.equal(await page.textContent('.qc-row.user .qc-att-file .qc-att-name'), 'report.pdf');
  assert.equal(await page.$$eval('.qc-attach-chip', (cs) => cs.length), 0);
  // A failed upload says so on its chip and in a toast.
  bridge.on('plugin:dialog|open', () => '/home/u/bad.txt');
  bridge.on('upload_to_vaultry', () => ({ ok: false, uploaded: [], failed: [{ error: 'File too large' }] }));
  await page.click('#qc-attach');
  await page.waitForSelector('.qc-attach-chip.is-error');
  assert.equal(await page.textContent('.qc-attach-chip.is-error .qc-attach-size'), 'Upload failed');
  assert.ok((await toastTexts(page)).includes('Upload failed: File too large'));
});

test('resuming a conversation draws the service\'s messages; New chat clears it; templates save and edit', async ({ open }) => {
  const bridge = chatBridge();
  const requests = [];
  bridge.on('quick_chat_request', ({ args }) => {
    requests.push(args);
    if (args.path === '/app/quick-chat/conversations/c%2F1') {
      return { status: 200, json: {
        conversation: { id: 'c/1', is_public: false },
        messages: [
          { id: 'm1', role: 'user', content: 'Weekly update\nplease', created_at: '2026-03-01T10:00:00Z' },
          { id: 'm2', role: 'assistant', content: '**Done**', model: 'openai/gpt-5', cost_micros: 120000, created_at: '2026-03-01T10:00:05Z' },
        ],
      } };
    }
    if (args.path.startsWith('/app/quick-chat/models')) return { status: 200, json: { models: MODELS } };
    if (args.path === '/app/quick-chat/templates' && args.method === 'GET') return { status: 200, json: { ok: true, templates: [{ id: 'tp1', name: 'Weekly update', content: 'Weekly update\nplease' }] } };
    return { status: 200, json: { ok: true } };
  });
  const page = await openChat(open, bridge);
  // The activity feed shows the conversation loading before it resumes it.
  await page.evaluate(() => { quickChatPrepareConversation('c/1'); switchPanel('quickChat'); });
  assert.equal(await page.$$eval('#qc-messages .qc-spinner', (s) => s.length), 1);
  assert.equal(await page.evaluate(() => quickChatCurrentConversationId()), 'c/1');
  await page.evaluate(() => quickChatResume('c/1'));
  await page.waitForSelector('.qc-row.assistant .qc-bubble.qc-md strong');
  const shown = await page.evaluate(() => ({
    rows: [...document.querySelectorAll('#qc-messages .qc-row')].map((r) => r.className),
    cost: document.querySelector('.qc-cost-pill').textContent,
    chip: document.querySelector('.qc-model-chip').textContent,
    actions: [...document.querySelectorAll('.qc-msg-actions button')].map((b) => b.title),
    placeholder: document.getElementById('qc-input').getAttribute('placeholder'),
  }));
  assert.deepEqual(shown, {
    rows: ['qc-row user', 'qc-row assistant'], cost: '$0.12', chip: 'gpt-5',
    actions: ['Copy response', 'Create task from this reply', 'Save as page from this reply', 'Share this response', 'Delete message'],
    placeholder: 'Keep going…',
  });
  const stream = await sendMessage(page, bridge, 'more');
  assert.equal(stream.body.conversationId, 'c/1');
  stream.settle(null);
  await settle();

  // Save the first message as a template, then edit it from the manage dialog.
  await page.hover('.qc-row.user');
  await page.click('.qc-row.user [title="Save as template"]');
  assert.equal(await page.inputValue('#qc-tmpl-name'), 'Weekly update');
  await page.click('#qc-tmpl-save-btn-modal');
  await until(() => requests.some((r) => r.method === 'POST' && r.path === '/app/quick-chat/templates'), 'the create call');
  assert.deepEqual(requests.find((r) => r.method === 'POST' && r.path === '/app/quick-chat/templates').body, { name: 'Weekly update', content: 'Weekly update\nplease' });
  await page.click('#qc-tmpl-btn');
  await page.click('#qc-tmpl-menu .qc-menu-foot');
  await page.click('#qc-tmpl-manage-list [title="Edit"]');
  assert.equal(await page.textContent('#qc-tmpl-save-btn-modal'), 'Save changes');
  await page.fill('#qc-tmpl-name', 'Weekly');
  await page.click('#qc-tmpl-save-btn-modal');
  await until(() => requests.some((r) => r.method === 'PATCH'), 'the edit call');
  assert.deepEqual(requests.find((r) => r.method === 'PATCH'), { method: 'PATCH', path: '/app/quick-chat/templates/tp1', body: { name: 'Weekly', content: 'Weekly update\nplease' } });
  assert.ok((await toastTexts(page)).includes('Template updated'));
  await page.click('#modal-qc-templates-manage .quick-overlay-close');

  await page.evaluate(() => quickChatNew());
  assert.equal(await page.textContent('#qc-messages'), 'Ask Corvane anything — try "list my files".');
  const next = await sendMessage(page, bridge, 'fresh');
  assert.equal(next.body.conversationId, undefined);
});
