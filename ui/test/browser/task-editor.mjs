// The task editor and toolbar against a scripted service: export, a late
// settings answer, staged attachments, the stale banner, improved text and
// comment mentions.
import { test, assert, until, toastTexts, deferred, hiddenButShown } from './support/fixtures.mjs';
import { task, openTaskBoard as openBoard, quietEditorRoutes } from './support/task-board.mjs';

const quietTask = quietEditorRoutes('A');

test('export "CSV" hands the chosen path to export_tasks', async ({ open, page }) => {
  const { bridge } = await openBoard(open, page, [task('A', 'todo', 1)]);
  let saveOptions = null;
  let exported = null;
  bridge.on('plugin:dialog|save', (opts) => { saveOptions = opts; return '/tmp/out/tasks.csv'; });
  bridge.on('export_tasks', (args) => { exported = args; return '/tmp/out/tasks.csv'; });
  await page.click('button[aria-label="Export tasks"]');
  await page.click('#tasks-export-go');
  await until(() => exported, 'the export');
  assert.deepEqual(exported, { args: { format: 'csv', destPath: '/tmp/out/tasks.csv' } });
  assert.match(saveOptions.defaultPath, /^corvane-tasks-\d{8}\.csv$/);
  assert.deepEqual(saveOptions.filters, [{ name: 'CSV', extensions: ['csv'] }]);
  await until(async () => (await toastTexts(page)).includes('Tasks exported successfully'), 'the toast');
  assert.equal(await page.$('#tasks-export-overlay'), null);
});

test('a late settings answer for a closed list is dropped', async ({ open, page }) => {
  const late = deferred();
  let tagLoads = 0;
  await openBoard(open, page, [task('A', 'todo', 1)], (method, route) => {
    if (route === '/app/tasks/tags') return (tagLoads += 1) === 1 ? late.promise : { tags: [] };
    if (route === '/app/tasks/shares') return { shares: [] };
    if (route === '/app/tasks/meta') return { agents: [], members: [], tags: ['bug'], team_role: 'owner' };
    return undefined;
  });
  await page.click('button[aria-label="Task settings"]');
  await page.waitForSelector('#tasks-settings-tags');
  await page.click('#tasks-settings-overlay button[aria-label="Close"]');
  await page.click('button[aria-label="Task settings"]');
  await page.waitForSelector('#tasks-settings-tags:has-text("No tags yet.")');
  late.resolve({ tags: [{ tag: 'stale', count: 3 }] });
  await page.waitForTimeout(200);
  assert.equal(await page.textContent('#tasks-settings-tags'), 'No tags yet.');
});

test('create with two staged attachments, one failing: the task is created and the failure shown', async ({ open, page }) => {
  let attachCalls = 0;
  const { bridge, board } = await openBoard(open, page, [task('A', 'todo', 1)], (method, route, body) => {
    if (method === 'POST' && route === '/app/tasks') {
      board.tasks.push(task('NEW-1', 'todo', 0, { title: body.title }));
      return { task: { id: 'NEW-1' } };
    }
    if (method === 'POST' && route === '/app/tasks/NEW-1/attachments') {
      attachCalls += 1;
      return attachCalls === 2 ? { status: 404, json: { error: 'File not found' } } : { ok: true };
    }
    if (route.endsWith('/attachments')) return { attachments: [] };
    if (route.endsWith('/schedule')) return { schedule: null };
    if (route.endsWith('/comments')) return { comments: [] };
    return undefined;
  });
  bridge.on('list_vaultry_files', () => ({ files: [{ id: 'f1', filename: 'a.txt', file_size_formatted: '1 KB' }, { id: 'f2', filename: 'b.txt', file_size_formatted: '2 KB' }] }));
  await page.click('.task-new-btn');
  await page.fill('#tasks-edit-title', 'With files');
  await page.click('#tasks-attach-toggle');
  await page.click('#tasks-attach-collapse button:has-text("Attach files")');
  await page.click('.task-attach-pick-row[data-id="f1"]');
  await page.click('.task-attach-pick-row[data-id="f2"]');
  assert.equal(await page.textContent('#tasks-attach-confirm-label'), 'Attach 2');
  await page.click('#tasks-attach-confirm-btn');
  await page.waitForSelector('#tasks-attach-list .task-attach-row >> nth=1');
  await page.click('#tasks-save-btn');
  await until(async () => (await toastTexts(page)).some((t) => t === 'Could not attach b.txt: File not found'), 'the failure toast');
  const posts = board.requests.filter((r) => r.method === 'POST' && !r.path.includes('suggest-tags')).map((r) => [r.path, r.body?.fileId]);
  assert.deepEqual(posts, [['/app/tasks', undefined], ['/app/tasks/NEW-1/attachments', 'f1'], ['/app/tasks/NEW-1/attachments', 'f2']]);
  await page.waitForSelector('.task-modal-id:has-text("NEW-1")');
});

test('an edit while the service changes the task shows the banner', async ({ open, page }) => {
  const { board } = await openBoard(open, page, [task('A', 'todo', 1)], quietTask);
  await until(() => board.streamId, 'the change stream');
  await page.click('.task-card[data-task-id="A"]');
  await page.waitForSelector('#tasks-edit-title');
  await page.fill('#tasks-edit-title', 'Mine now');
  await page.waitForTimeout(2100);
  await board.change({ type: 'task.updated', taskId: 'A' });
  await page.waitForSelector('text=This task was updated while you were editing');
  assert.equal(await page.inputValue('#tasks-edit-title'), 'Mine now');
});

test('improve with a reply holding markup inserts it as text', async ({ open, page }) => {
  await openBoard(open, page, [task('A', 'todo', 1, { description: 'old words' })], (method, route) => {
    if (route === '/app/tasks/improve-description') return { improved: 'Better <img src=x onerror="window.__pwned=1"> @[Task: B-1]' };
    return quietTask(method, route);
  });
  await page.click('.task-card[data-task-id="A"]');
  await page.waitForSelector('#tasks-edit-desc');
  await page.click('#tasks-desc-improve');
  await page.waitForSelector('#tasks-desc-undo:not([hidden])');
  assert.equal(await page.$('#tasks-edit-desc img'), null);
  assert.equal(await page.textContent('#tasks-edit-desc .qc-mention-chip'), 'B-1');
  assert.match(await page.textContent('#tasks-edit-desc'), /Better <img src=x onerror="window.__pwned=1">/);
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  await page.click('#tasks-desc-undo');
  assert.equal(await page.textContent('#tasks-edit-desc'), 'old words');
});

test('a comment with a mention renders the chip', async ({ open, page }) => {
  const comments = [];
  await openBoard(open, page, [task('A', 'todo', 1)], (method, route, body) => {
    if (route === '/app/tasks/A/comments' && method === 'POST') {
      comments.push({ id: 'c1', task_id: 'A', body: body.body, author_user_id: 'u1', created_at: '2026-03-02T10:00:00Z' });
      return { ok: true };
    }
    if (route === '/app/tasks/A/comments') return { comments };
    if (route === '/app/tasks/A/attachments') return { attachments: [] };
    if (route === '/app/tasks/A/schedule') return { schedule: null };
    return undefined;
  });
  await page.click('.task-card[data-task-id="A"]');
  await page.waitForSelector('#tasks-comment-input');
  await page.click('#tasks-comment-input');
  await page.keyboard.type('See @[Page: Launch & plan] please');
  await page.click('button:has-text("Add Comment")');
  await page.waitForSelector('.task-comment .qc-mention-chip');
  assert.deepEqual(comments.map((c) => c.body), ['See @[Page: Launch & plan] please']);
  assert.equal(await page.textContent('.task-comment .qc-mention-chip'), 'Launch & plan');
  // The body is rendered content: the page's delegated handlers skip what is inside it.
  assert.ok(await page.$('.task-comment-body[data-bf-markdown] .qc-mention-chip'));
  assert.equal(await page.textContent('.task-comment-author'), ' Member');
});


test('with Markdown rendered, the description tools are gone and take no clicks', async ({ open, page }) => {
  const { board } = await openBoard(open, page, [task('A', 'todo', 1, { description: '**bold** words' })], quietTask);
  await page.click('.task-card[data-task-id="A"]');
  await page.waitForSelector('#tasks-edit-desc');
  const boxes = (sel) => page.$eval(sel, (el) => el.getClientRects().length);
  assert.equal(await boxes('#tasks-desc-undo'), 0, 'the undo button before any improvement');
  const at = await page.$eval('#tasks-desc-improve', (el) => { const r = el.getBoundingClientRect(); return { x: r.x + r.width / 2, y: r.y + r.height / 2 }; });
  await page.click('#tasks-desc-md-toggle');
  await page.waitForSelector('#tasks-desc-preview[data-bf-markdown] strong');
  for (const sel of ['.task-desc-tools', '#tasks-desc-improve', '#tasks-edit-desc']) assert.equal(await boxes(sel), 0, sel);
  await page.mouse.click(at.x, at.y);
  assert.equal(board.requests.filter((r) => r.path === '/app/tasks/improve-description').length, 0);
  assert.deepEqual(await hiddenButShown(page), []);
});

test('the rendered description goes back to editing by keyboard, as by a click', async ({ open, page }) => {
  await openBoard(open, page, [task('A', 'todo', 1, { description: '**bold** and [a site](https://example.com)' })], quietTask);
  await page.click('.task-card[data-task-id="A"]');
  await page.waitForSelector('#tasks-edit-desc');
  await page.click('#tasks-desc-md-toggle');
  await page.waitForSelector('#tasks-desc-preview[data-bf-markdown] a');
  // One Tab stop for the preview, none for the link it renders.
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'tasks-desc-preview');
  await page.keyboard.press('Enter');
  await page.waitForSelector('#tasks-edit-desc:not([hidden])');
  assert.equal(await page.evaluate(() => document.getElementById('tasks-desc-preview').hidden), true);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'tasks-edit-desc');
});

test('a locked model in the assistant\'s model menu asks for an upgrade, as the chat\'s does', async ({ open, page }) => {
  const { bridge } = await openBoard(open, page, [task('A', 'todo', 1, { assignee_builtin: true })], quietTask);
  bridge.on('quick_chat_request', ({ args }) => (args.path.startsWith('/app/quick-chat/models')
    ? { status: 200, json: { models: [{ id: 'openai/gpt-5', name: 'GPT-5', allowed: true }, { id: 'acme/large', name: 'Large', allowed: false, lockReason: 'needs_credit' }] } }
    : { status: 200, json: {} }));
  bridge.on('theme_request', () => ({ status: 200, json: { advanced_settings: {} } }));
  await page.click('.task-card[data-task-id="A"]');
  await page.click('#tasks-model-btn');
  await page.click('#tasks-model-list [data-tasks-model="acme/large"]');
  assert.equal(await page.isVisible('#tasks-model-menu'), false);
  await page.waitForSelector('#qc-model-upgrade-modal', { timeout: 5000 });
  assert.equal(await page.textContent('#qc-model-upgrade-modal .quick-overlay-title'), 'Add credit to use premium models');
});
