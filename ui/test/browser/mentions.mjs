// Mentions: the composer's "@" menu picked with the keys, its chips and the
// Backspace that arms then removes one; the task texts' typeahead, picked
// with a click, with a comment that shows the chip.
import { test, assert, standardBridge, signedInRecord, appShown, until, deferred } from './support/fixtures.mjs';
import { task, taskBoard } from './support/task-board.mjs';

const ITEMS = [
  { type: 'page', id: 'p-1', label: 'Launch "big" <plan>', sublabel: '<b>Pages</b>' },
  { type: 'task', id: 't-7', label: '<img src=x onerror="window.__pwned=1">Fix export', sublabel: 'doing' },
  { type: 'repo', id: 'r-1', label: 'corvane/desktop' },
];

// Answers the mention search from ITEMS (labels holding the text), the
// user's recent items for an empty text; `searches` lists the paths asked.
function answerMentions(bridge, { items = ITEMS, hold = null } = {}) {
  const searches = [];
  const previous = bridge.handlers.get('quick_chat_request');
  bridge.on('quick_chat_request', async (call) => {
    const { path } = call.args;
    if (!path.startsWith('/app/quick-chat/mentions?')) return previous ? previous(call) : { status: 200, json: { ok: true } };
    searches.push(path);
    if (hold) await hold(path);
    const q = decodeURIComponent(new URL(path, 'http://x').searchParams.get('q') || '').toLowerCase();
    const results = items.filter((i) => i.label.toLowerCase().includes(q));
    return { status: 200, json: { results, recent: q === '' } };
  });
  return searches;
}

const menuHidden = (page) => page.$eval('#qc-mention-menu', (m) => m.classList.contains('hidden'));

async function openChat(open) {
  const bridge = standardBridge({ stored: signedInRecord() });
  bridge.streams = [];
  bridge.on('quick_chat_stream', (args) => {
    const d = deferred();
    bridge.streams.push(args);
    return d.promise;
  });
  const searches = answerMentions(bridge);
  const page = await open(bridge);
  await appShown(page);
  await page.waitForSelector('#qc-input');
  await page.click('#qc-input');
  return { bridge, page, searches };
}

test('the composer: "@" opens the menu, the keys pick an item, the message carries the mention', async ({ open, shot }) => {
  const { bridge, page, searches } = await openChat(open);

  // An "@" inside a word (an address) asks for nothing.
  await page.keyboard.type('mail ada@x');
  await page.clock.runFor(300);
  assert.equal(searches.length, 0);
  assert.equal(await menuHidden(page), true);

  await page.keyboard.type(' see @');
  assert.equal(await menuHidden(page), false);
  assert.equal(await page.textContent('#qc-mention-list'), 'Searching…');
  await page.clock.runFor(150);
  await page.waitForSelector('#qc-mention-list .qc-mention-item');
  assert.deepEqual(searches, ['/app/quick-chat/mentions?types=task,page,file,repo,stash&q=']);
  assert.equal(await page.textContent('#qc-mention-list .qc-mention-section'), 'Recent');
  // Service labels are text, whatever they hold.
  const rows = await page.$$eval('#qc-mention-list .qc-mention-item', (bs) => bs.map((b) => [b.querySelector('.qc-mention-label').textContent, b.querySelector('.qc-mention-sub').textContent, b.classList.contains('active')]));
  assert.deepEqual(rows, [
    ['Launch "big" <plan>', 'Page · <b>Pages</b>', true],
    ['<img src=x onerror="window.__pwned=1">Fix export', 'Task · doing', false],
    ['corvane/desktop', 'Repo', false],
  ]);
  assert.equal(await page.$('#qc-mention-menu img, #qc-mention-menu b'), null);
  await shot(page, 'mentions-composer-menu');

  // Typing narrows the search; the keys move with wrap-around.
  await page.keyboard.type('ex');
  await page.clock.runFor(150);
  await until(() => searches.length === 2, 'the second search');
  assert.equal(searches[1], '/app/quick-chat/mentions?types=task,page,file,repo,stash&q=ex');
  await page.waitForFunction(() => document.querySelectorAll('#qc-mention-list .qc-mention-item').length === 1);
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowUp');
  assert.equal(await page.$eval('#qc-mention-list .qc-mention-item', (b) => b.classList.contains('active')), true);
  assert.equal(await page.$eval('#qc-input', (f) => f.getAttribute('aria-activedescendant')), 'qc-mention-list-0');
  await page.keyboard.press('Enter');
  assert.equal(await menuHidden(page), true);
  assert.equal(bridge.streams.length, 0, 'Enter picked the item and sent nothing');
  const chip = await page.$eval('#qc-input .qc-mention-chip', (c) => [c.getAttribute('data-type'), c.getAttribute('data-id'), c.getAttribute('data-label'), c.textContent]);
  assert.deepEqual(chip, ['task', 't-7', '<img src=x onerror="window.__pwned=1">Fix export', '<img src=x onerror="window.__pwned=1">Fix export']);

  await page.keyboard.type('please');
  await page.keyboard.press('Enter');
  await until(() => bridge.streams.length === 1, 'the stream');
  const { body } = bridge.streams[0];
  assert.equal(body.message, 'mail ada@x see @[Task: <img src=x onerror="window.__pwned=1">Fix export] please');
  assert.deepEqual(body.mentions, [{ type: 'task', id: 't-7', label: '<img src=x onerror="window.__pwned=1">Fix export' }]);
  // The sent message shows the chip, as text.
  await page.waitForSelector('.qc-row.user .qc-bubble .qc-mention-chip');
  assert.equal(await page.textContent('.qc-row.user .qc-bubble .qc-mention-chip-label'), '<img src=x onerror="window.__pwned=1">Fix export');
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
});

test('the composer: Escape, a line break and a long text close the menu; a late answer does not reopen it', async ({ open }) => {
  const { page, searches } = await openChat(open);
  await page.keyboard.type('@la');
  await page.clock.runFor(150);
  await page.waitForSelector('#qc-mention-list .qc-mention-item');
  await page.keyboard.press('Escape');
  assert.equal(await menuHidden(page), true);

  await page.keyboard.type('u');
  assert.equal(await menuHidden(page), false);
  await page.keyboard.press('Shift+Enter');
  assert.equal(await menuHidden(page), true);

  await page.keyboard.type(' @');
  assert.equal(await menuHidden(page), false);
  await page.keyboard.type('x'.repeat(41));
  assert.equal(await menuHidden(page), true);
  const before = searches.length;
  await page.clock.runFor(300);
  assert.equal(searches.length, before, 'the waiting search was dropped with the menu');
  assert.equal(await menuHidden(page), true);
});

test('the composer: Backspace after a chip highlights it, a second removes it, typing in between cancels', async ({ open }) => {
  const { page } = await openChat(open);
  await page.keyboard.type('@');
  await page.clock.runFor(150);
  await page.waitForSelector('#qc-mention-list .qc-mention-item');
  await page.click('#qc-mention-list .qc-mention-item[data-mi="2"]');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'qc-input', 'the press kept the focus');
  assert.equal(await page.$eval('#qc-input .qc-mention-chip', (c) => c.getAttribute('data-id')), 'r-1');

  const armed = () => page.$$eval('#qc-input .qc-mention-chip', (cs) => cs.map((c) => c.classList.contains('qc-mention-armed')));
  await page.keyboard.press('Backspace'); // the space after the chip
  assert.deepEqual(await armed(), [false]);
  await page.keyboard.press('Backspace');
  assert.deepEqual(await armed(), [true]);
  await page.keyboard.type('z');
  assert.deepEqual(await armed(), [false]);
  await page.keyboard.press('Backspace'); // the z
  await page.keyboard.press('Backspace');
  assert.deepEqual(await armed(), [true]);
  await page.keyboard.press('Backspace');
  assert.deepEqual(await armed(), []);
  assert.equal(await page.$eval('#qc-input', (el) => el.classList.contains('qc-input-empty')), true);
  assert.equal(await page.$eval('#qc-send', (b) => b.disabled), true);
});

// The task board with one task whose comments the test keeps.
async function openTask(open, page) {
  const bridge = standardBridge({ stored: signedInRecord() });
  const board = taskBoard(bridge, [task('A', 'todo', 1)]);
  board.comments = [];
  const plain = bridge.handlers.get('tasks_request');
  bridge.on('tasks_request', (call) => {
    const { method, path, body } = call.args;
    const route = path.split('?')[0];
    if (route === '/app/tasks/A/comments' && method === 'POST') {
      board.comments.push({ id: `c${board.comments.length + 1}`, task_id: 'A', body: body.body, author_user_id: 'u1', created_at: '2026-03-02T10:00:00Z' });
      return { status: 200, json: { ok: true } };
    }
    if (route === '/app/tasks/A/comments') return { status: 200, json: { comments: board.comments } };
    if (route === '/app/tasks/A/attachments') return { status: 200, json: { attachments: [] } };
    if (route === '/app/tasks/A/schedule') return { status: 200, json: { schedule: null } };
    return plain(call);
  });
  const searches = answerMentions(bridge);
  await open(bridge);
  await appShown(page);
  await page.evaluate(() => window.switchPanel('tasks'));
  await page.waitForSelector('#tasks-board .task-card');
  await page.click('.task-card[data-task-id="A"]');
  await page.waitForSelector('#tasks-comment-input');
  return { bridge, board, searches };
}

test('a task comment: the typeahead picks with a click, the comment renders the chip', async ({ open, page, shot }) => {
  const { board, searches } = await openTask(open, page);
  // The comment field at the bottom of the window: the menu opens above it.
  await page.$eval('#tasks-comment-input', (el) => el.scrollIntoView({ block: 'end' }));
  await page.click('#tasks-comment-input');
  await page.keyboard.type('See @lau');
  const menu = '#tasks-comment-mention-menu';
  assert.equal(await page.$eval(menu, (m) => m.hidden), false);
  assert.match(await page.textContent(menu), /Searching…/);
  assert.ok(await page.$(`${menu} .task-mention-loading .task-mention-spinner`));
  await page.clock.runFor(150);
  await page.waitForSelector(`${menu} .qc-mention-item`);
  assert.deepEqual(searches, ['/app/quick-chat/mentions?types=task%2Cpage%2Cfile%2Crepo%2Cstash&q=lau']);
  const [field, box] = await page.evaluate((sel) => [document.getElementById('tasks-comment-input').getBoundingClientRect().toJSON(), document.querySelector(sel).getBoundingClientRect().toJSON()], menu);
  assert.ok(750 - field.bottom < 264, `the field sits low (${field.bottom})`);
  assert.ok(Math.abs(box.bottom - (field.top - 4)) < 1, `the menu ends 4 px above the field (${box.bottom} vs ${field.top})`);
  assert.ok(Math.abs(box.left - field.left) < 1 && box.width >= Math.max(240, field.width) - 1);
  assert.equal(await page.$eval(menu, (m) => getComputedStyle(m).zIndex), '10002');
  await shot(page, 'mentions-task-comment-menu');

  await page.click(`${menu} .qc-mention-item[data-mi="0"]`);
  assert.equal(await page.$eval(menu, (m) => m.hidden), true);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'tasks-comment-input');
  await page.keyboard.type('today');
  await page.click('button:has-text("Add Comment")');
  await page.waitForSelector('.task-comment .qc-mention-chip');
  assert.deepEqual(board.comments.map((c) => c.body), ['See @[Page: Launch "big" <plan>] today']);
  assert.equal(await page.textContent('.task-comment .qc-mention-chip-label'), 'Launch "big" <plan>');
  assert.equal(await page.$eval('#tasks-comment-input', (el) => el.classList.contains('task-ce-empty')), true);

  // Scrolling the dialog's body moves the field away from the menu: it closes.
  await page.click('#tasks-comment-input');
  await page.keyboard.type('@');
  await page.clock.runFor(150);
  await page.waitForSelector(`${menu} .qc-mention-item`);
  await page.$eval('.task-modal-body', (b) => { b.scrollTop -= 40; });
  await page.waitForFunction((sel) => document.querySelector(sel).hidden, menu);
});

test('the description: a picked task becomes a linked task, a repository a repository, and the text keeps both tokens', async ({ open, page }) => {
  const { board } = await openTask(open, page);
  await page.click('#tasks-edit-desc');
  await page.keyboard.type('@fix');
  await page.clock.runFor(150);
  await page.waitForSelector('#tasks-desc-mention-menu .qc-mention-item');
  // The menu sits below the description, which has room under it.
  const [field, box] = await page.evaluate(() => [document.getElementById('tasks-edit-desc').getBoundingClientRect().toJSON(), document.getElementById('tasks-desc-mention-menu').getBoundingClientRect().toJSON()]);
  assert.ok(Math.abs(box.top - (field.bottom + 4)) < 1);
  await page.keyboard.press('Tab');
  await page.keyboard.type('and @corv');
  await page.clock.runFor(150);
  await page.waitForSelector('#tasks-desc-mention-menu .qc-mention-item');
  await page.keyboard.press('Enter');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'tasks-edit-desc');
  assert.equal(await page.$$eval('#tasks-edit-desc .qc-mention-chip', (cs) => cs.length), 2);

  await page.click('#tasks-save-btn');
  await until(() => board.requests.some((r) => r.method === 'PUT'), 'the save');
  const saved = board.requests.find((r) => r.method === 'PUT').body;
  assert.equal(saved.description.trim(), '@[Task: <img src=x onerror="window.__pwned=1">Fix export] and @[Repo: corvane/desktop]');
  assert.deepEqual(saved.associatedTaskIds, ['t-7']);
  assert.deepEqual(saved.repositories, ['corvane/desktop']);
});
