// The editor's and toolbar's small controls against a scripted service: the
// share pop-over's two-click stop, the tag filter (its menu at the window's
// edge, its choices and match mode), and dictation into the description.
import { test, assert, until } from './support/fixtures.mjs';
import { task, openTaskBoard } from './support/task-board.mjs';

const OWNER_META = { agents: [], members: [], tags: [], team_role: 'owner' };
const quiet = (route) => {
  if (route.endsWith('/attachments')) return { attachments: [] };
  if (route.endsWith('/schedule')) return { schedule: null };
  if (route.endsWith('/comments')) return { comments: [] };
  return undefined;
};

test('"Stop sharing" takes two clicks within 3 s; a first click is forgotten after that', async ({ open, page }) => {
  const shared = task('A', 'todo', 1, { is_public: true, share_token: 'tok-1', share_show_comments: true });
  const { board } = await openTaskBoard(open, page, [shared], (method, route) => {
    if (route === '/app/tasks/meta') return OWNER_META;
    if (method === 'DELETE' && route === '/app/tasks/A/share') return { task: { ...shared, is_public: false, share_token: null } };
    return quiet(route);
  });
  const deletes = () => board.requests.filter((r) => r.method === 'DELETE').length;
  await page.click('.task-card[data-task-id="A"]');
  await page.click('#tasks-modal-share-btn');
  await page.waitForSelector('#tasks-share-url');
  assert.match(await page.inputValue('#tasks-share-url'), /\/t\/tok-1$/);

  await page.click('#tasks-share-stop');
  assert.equal(await page.textContent('#tasks-share-stop'), 'Click again to revoke');
  await page.clock.fastForward(3000);
  assert.equal(await page.textContent('#tasks-share-stop'), 'Stop sharing');
  await page.click('#tasks-share-stop');
  assert.equal(deletes(), 0, 'a forgotten first click and a new first click revoke nothing');

  await page.click('#tasks-share-stop');
  await page.waitForSelector('#tasks-share-create');
  assert.equal(deletes(), 1);
  assert.equal(await page.$('#tasks-share-url'), null);
  assert.equal(await page.getAttribute('#tasks-modal-share-btn', 'title'), 'Share with a public link');
  assert.equal(await page.$eval('#tasks-modal-share-btn', (b) => b.classList.contains('task-share-active')), false);
});

test('creating a public link: a failure is told in the pop-over and the button comes back; an option change saves both options', async ({ open, page }) => {
  const plain = task('A', 'todo', 1);
  let creates = 0;
  const { board } = await openTaskBoard(open, page, [plain], (method, route, body) => {
    if (route === '/app/tasks/meta') return OWNER_META;
    if (method === 'POST' && route === '/app/tasks/A/share') {
      creates += 1;
      if (creates === 1) return { status: 503, json: { error: 'Sharing is paused' } };
      return { task: { ...plain, is_public: true, share_token: 'tok-2', share_show_comments: body.show_comments, share_show_assignee: body.show_assignee } };
    }
    return quiet(route);
  });
  await page.click('.task-card[data-task-id="A"]');
  await page.click('#tasks-modal-share-btn');
  await page.check('#tasks-share-comments');
  await page.click('#tasks-share-create');
  await page.waitForSelector('#tasks-share-error:not(.hidden)');
  assert.equal(await page.textContent('#tasks-share-error'), 'Sharing is paused');
  assert.equal(await page.textContent('#tasks-share-create'), 'Create public link');
  assert.equal(await page.isEnabled('#tasks-share-create'), true);

  await page.click('#tasks-share-create');
  await page.waitForSelector('#tasks-share-url');
  assert.match(await page.getAttribute('#tasks-modal-share-btn', 'class'), /task-share-active/);
  await page.$eval('#tasks-share-url', (e) => { e.dataset.kept = '1'; });
  await page.check('#tasks-share-assignee');
  await until(() => creates === 3, 'the option change');
  const posts = board.requests.filter((r) => r.method === 'POST' && r.path === '/app/tasks/A/share').map((r) => r.body);
  assert.deepEqual(posts, [
    { show_comments: true, show_assignee: false },
    { show_comments: true, show_assignee: false },
    { show_comments: true, show_assignee: true },
  ]);
  assert.equal(await page.getAttribute('#tasks-share-url', 'data-kept'), '1', 'the option change redrew the pop-over');
});

test('the tag filter menu opens inside the window, to the left when the trigger is near the right edge', async ({ open, page }) => {
  const tags = Array.from({ length: 30 }, (_, i) => `tag-${String(i).padStart(2, '0')}`);
  await openTaskBoard(open, page, [task('A', 'todo', 1)], (method, route) => {
    if (route === '/app/tasks/meta') return { ...OWNER_META, tags };
    return undefined;
  });
  const flipped = [];
  // Narrower windows wrap the toolbar differently; at some of these widths
  // the tag filter ends a row, near the right edge.
  for (let width = 1100; width >= 560; width -= 30) {
    await page.setViewportSize({ width, height: 750 });
    await page.click('#tasks-filter-tag .task-picker-trigger');
    // A menu that passes the edge scrolls the panel, which closes it again.
    await page.waitForSelector('#tasks-filter-tag.open .task-tagfilter-option', { state: 'attached', timeout: 3000 })
      .catch(() => assert.fail(`at ${width} px the menu did not stay open`));
    const box = await page.$eval('#tasks-filter-tag .task-tagfilter-menu', (m) => {
      const r = m.getBoundingClientRect();
      return { left: r.left, right: r.right, flip: m.closest('.task-picker').classList.contains('task-tagfilter-flip-x') };
    });
    assert.ok(box.right <= width && box.left >= 0, `at ${width} px the menu spans ${box.left}..${box.right}`);
    if (box.flip) flipped.push(width);
    await page.click('#tasks-filter-tag .task-picker-trigger');
    await page.waitForSelector('#tasks-filter-tag:not(.open)');
  }
  assert.ok(flipped.length > 0, 'no width put the trigger near the right edge');
});

// A stand-in for the web view's speech recognition: each instance is kept
// in window.__recognizers so the test can play its results and its end.
function fakeRecognition() {
  window.__recognizers = [];
  window.SpeechRecognition = class {
    constructor() { window.__recognizers.push(this); this.started = false; this.stopped = false; }
    start() { this.started = true; }
    stop() { this.stopped = true; }
  };
}

const speak = (page, index, words) => page.evaluate(([i, said]) => {
  const results = said.map(([text, isFinal]) => Object.assign([{ transcript: text }], { isFinal }));
  window.__recognizers[i].onresult({ resultIndex: 0, results });
}, [index, words]);

test('dictation inserts final words as text and a late end of a stopped recognizer leaves the new one alone', async ({ open, page }) => {
  await page.addInitScript(fakeRecognition);
  await openTaskBoard(open, page, [task('A', 'todo', 1, { description: 'old words' })], (method, route) => quiet(route));
  await page.click('.task-card[data-task-id="A"]');
  await page.click('#tasks-desc-mic');
  const first = await page.evaluate(() => {
    const r = window.__recognizers[0];
    return { started: r.started, continuous: r.continuous, interim: r.interimResults, lang: r.lang };
  });
  assert.deepEqual(first, { started: true, continuous: true, interim: false, lang: await page.evaluate(() => navigator.language) });
  assert.equal(await page.getAttribute('#tasks-desc-mic', 'aria-label'), 'Stop dictation');

  await speak(page, 0, [['ship <b>it</b> ', true], ['maybe', false]]);
  assert.equal(await page.textContent('#tasks-edit-desc'), 'old words ship <b>it</b>');
  assert.equal(await page.$('#tasks-edit-desc b'), null);

  // Stop, start again, then the first recognizer reports its end.
  await page.click('#tasks-desc-mic');
  assert.equal(await page.getAttribute('#tasks-desc-mic', 'aria-label'), 'Dictate description');
  await page.click('#tasks-desc-mic');
  await page.evaluate(() => window.__recognizers[0].onend());
  assert.equal(await page.getAttribute('#tasks-desc-mic', 'aria-label'), 'Stop dictation');
  await page.click('#tasks-desc-mic');
  assert.deepEqual(await page.evaluate(() => window.__recognizers.map((r) => r.stopped)), [true, true]);
  assert.equal(await page.evaluate(() => window.__recognizers.length), 2, 'the toggle started a third recognizer');
});

test('without speech recognition in the web view there is no dictation button', async ({ open, page }) => {
  await page.addInitScript(() => { delete window.SpeechRecognition; delete window.webkitSpeechRecognition; });
  await openTaskBoard(open, page, [task('A', 'todo', 1)], (method, route) => quiet(route));
  await page.click('.task-card[data-task-id="A"]');
  await page.waitForSelector('#tasks-desc-improve');
  assert.equal(await page.$('#tasks-desc-mic'), null);
});

test('the tag filter: tags in the order chosen, the match mode, Clear, and no request for a mode without tags', async ({ open, page }) => {
  const { board } = await openTaskBoard(open, page, [task('A', 'todo', 1)], (method, route) => {
    if (route === '/app/tasks/meta') return { ...OWNER_META, tags: ['bug', 'docs', 'design'] };
    return undefined;
  });
  const lists = () => board.requests.filter((r) => r.method === 'GET' && r.path.split('?')[0] === '/app/tasks').map((r) => r.path);
  const label = () => page.textContent('#tasks-filter-tag .task-picker-trigger-label');
  await until(() => lists().length > 0, 'the first list request');
  await page.click('#tasks-filter-tag .task-picker-trigger');
  const before = lists().length;

  await page.click('#tasks-filter-tag [data-mode="all"]');
  assert.equal(await page.textContent('.task-tagfilter-caption'), 'match all selected tags');
  await page.waitForTimeout(100);
  assert.equal(lists().length, before, 'a mode switch without tags reloaded the board');

  await page.fill('#tasks-filter-tag-search', 'D');
  assert.deepEqual(await page.$$eval('.task-tagfilter-option', (os) => os.map((o) => o.dataset.tag)), ['docs', 'design']);
  await page.click('.task-tagfilter-option[data-tag="docs"]');
  await page.fill('#tasks-filter-tag-search', '');
  await page.click('.task-tagfilter-option[data-tag="bug"]');
  assert.equal(await label(), '2 tags');
  assert.ok(await page.isVisible('#tasks-clear-filters-btn'));
  await until(() => lists().at(-1) === '/app/tasks?tags=docs%2Cbug&tagMatch=all&sort=updated_desc', 'that list request');

  await page.click('#tasks-filter-tag [data-mode="any"]');
  await until(() => lists().at(-1) === '/app/tasks?tags=docs%2Cbug&sort=updated_desc', 'that list request');
  await page.click('.task-tagfilter-clear');
  assert.equal(await label(), 'All tags');
  await until(() => lists().at(-1) === '/app/tasks?sort=updated_desc', 'that list request');
  assert.ok(await page.isVisible('#tasks-filter-tag.open'), 'a click inside the menu closed it');
  assert.equal(await page.isVisible('#tasks-clear-filters-btn'), false);
});

test('two quick letters in the search send one list request after 300 ms; a clear under a priority filter warns of every task and sends no filter', async ({ open, page }) => {
  let cleared = null;
  const { board } = await openTaskBoard(open, page, [task('A', 'todo', 1)], (method, route, body) => {
    if (route === '/app/tasks/meta') return OWNER_META;
    if (route === '/app/tasks/tags') return { tags: [] };
    if (route === '/app/tasks/shares') return { shares: [] };
    if (method === 'POST' && route === '/app/tasks/clear') { cleared = body; return { deleted: 3 }; }
    return undefined;
  });
  const lists = () => board.requests.filter((r) => r.method === 'GET' && r.path.split('?')[0] === '/app/tasks').map((r) => r.path);
  await until(() => lists().length > 0, 'the first list request');
  const before = lists().length;
  await page.type('#tasks-search-input', 'ab');
  await page.clock.fastForward(299);
  assert.equal(lists().length, before, 'the search reloaded before its 300 ms');
  await page.clock.fastForward(1);
  await until(() => lists().length === before + 1, 'the search reload');
  assert.equal(lists().at(-1), '/app/tasks?q=ab&sort=updated_desc');
  await page.fill('#tasks-search-input', '');
  await page.clock.fastForward(300);

  await page.click('#tasks-filter-priority .task-picker-trigger');
  await page.click('#tasks-filter-priority .task-picker-option[data-value="high"]');
  await page.click('button[aria-label="Task settings"]');
  await page.click('#tasks-settings-overlay button:has-text("Clear tasks…")');
  await page.waitForSelector('#modal-confirm:not(.hidden)');
  assert.equal(await page.textContent('#modal-confirm-title'), 'Clear tasks?');
  assert.equal(await page.textContent('#modal-confirm-msg'),
    'No filters are set — this will delete EVERY task in your team. This cannot be undone. The priority (High) filter does not narrow a clear.');
  await page.click('#modal-confirm-btn');
  await until(async () => (await page.textContent('#modal-confirm-title')) === 'Tasks cleared', 'the answer');
  assert.deepEqual(cleared, {});
  assert.equal(await page.textContent('#modal-confirm-msg'), 'Deleted 3 task(s).');
});

test('a member sees tag counts without actions, no shared tasks and no share button; nothing about shares is asked', async ({ open, page }) => {
  const { board } = await openTaskBoard(open, page, [task('A', 'todo', 1)], (method, route) => {
    if (route === '/app/tasks/meta') return { ...OWNER_META, tags: ['bug'], team_role: 'member' };
    if (route === '/app/tasks/tags') return { tags: [{ tag: 'bug', count: 1 }] };
    return quiet(route);
  });
  await page.click('button[aria-label="Task settings"]');
  await page.waitForSelector('#tasks-settings-tags .task-settings-row');
  assert.equal(await page.textContent('#tasks-settings-tags .task-settings-row'), 'bug1 task');
  assert.equal(await page.$('#tasks-settings-tags button'), null);
  assert.equal(await page.isVisible('#tasks-settings-shares-section'), false);
  await page.click('#tasks-settings-overlay button[aria-label="Close"]');
  await page.click('.task-card[data-task-id="A"]');
  await page.waitForSelector('#tasks-modal-refresh-btn');
  assert.equal(await page.$('#tasks-modal-share-btn'), null);
  assert.equal(board.requests.filter((r) => r.path.includes('share')).length, 0);
});

test('renaming a tag to itself or to spaces sends nothing; a new name is sent trimmed', async ({ open, page }) => {
  const { board } = await openTaskBoard(open, page, [task('A', 'todo', 1)], (method, route) => {
    if (route === '/app/tasks/meta') return { ...OWNER_META, tags: ['bug'] };
    if (route === '/app/tasks/tags') return { tags: [{ tag: 'bug', count: 2 }] };
    if (route === '/app/tasks/shares') return { shares: [] };
    if (method === 'PUT' && route === '/app/tasks/tags/bug') return { ok: true };
    return undefined;
  });
  const answers = ['bug', '   ', '  defect '];
  page.on('dialog', (d) => d.accept(answers.shift()));
  await page.click('button[aria-label="Task settings"]');
  for (let i = 0; i < 3; i++) await page.click('button[aria-label="Rename tag bug"]');
  await until(() => board.requests.some((r) => r.method === 'PUT'), 'the rename');
  assert.deepEqual(board.requests.filter((r) => r.method === 'PUT').map((r) => [r.path, r.body]), [['/app/tasks/tags/bug', { to: 'defect' }]]);
});

test('an editor picker without room below opens upwards, whole and inside the window', async ({ open, page }) => {
  await page.setViewportSize({ width: 1100, height: 520 });
  await openTaskBoard(open, page, [task('A', 'todo', 1)], (method, route) => quiet(route));
  await page.click('.task-new-btn');
  await page.click('#tasks-edit-assignee .task-picker-trigger');
  const [trigger, menu] = await page.$$eval(['#tasks-edit-assignee .task-picker-trigger', '#tasks-edit-assignee .task-picker-menu'].join(','),
    (els) => els.map((e) => { const r = e.getBoundingClientRect(); return { top: r.top, bottom: r.bottom, height: r.height }; }));
  assert.ok(trigger.bottom + 284 > 520, `the trigger at ${trigger.bottom} leaves room below; the window is too tall for this case`);
  assert.ok(menu.height > 60 && menu.top >= 0 && menu.bottom <= trigger.top, `menu ${JSON.stringify(menu)} over trigger ${JSON.stringify(trigger)}`);
});
