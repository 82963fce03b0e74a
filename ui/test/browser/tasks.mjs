// The task board: drag and drop between and within columns, live changes
// applied in place, and the assistant's activity drawer.
import { test, assert, standardBridge, signedInRecord, appShown, settle, until, toastTexts } from './support/fixtures.mjs';
import { mouseDrag } from './support/drag.mjs';
import { task, taskBoard } from './support/task-board.mjs';

// The board on the Tasks panel, in manual order unless told otherwise.
async function openBoard(open, page, tasks, { sort = 'manual' } = {}) {
  const bridge = standardBridge({ stored: signedInRecord() });
  const board = taskBoard(bridge, tasks);
  await page.addInitScript((s) => localStorage.setItem('bf_tasks_sort', s), sort);
  await open(bridge);
  await appShown(page);
  await page.evaluate(() => window.switchPanel('tasks'));
  await page.waitForSelector('#tasks-board .task-card');
  await until(() => board.streamId, 'the change stream to open');
  return { bridge, board };
}

const columnOrder = (page) => page.$$eval('.task-col-body', (bodies) => Object.fromEntries(
  bodies.map((b) => [b.dataset.status, [...b.querySelectorAll('.task-card')].map((c) => c.dataset.taskId)])));

// Drags a card by the mouse onto another card's upper or lower half (or an
// empty column body), in small steps as a hand would.
async function drag(page, cardId, target, where = 'above') {
  const from = await page.locator(`.task-card[data-task-id="${cardId}"] .task-card-title`).boundingBox();
  const to = await page.locator(target).boundingBox();
  const x = to.x + to.width / 2;
  const y = where === 'above' ? to.y + 4 : where === 'below' ? to.y + to.height - 4 : to.y + to.height / 2;
  // The card in its column (the dragged copy hangs on the body) next to the target.
  const landed = () => page.evaluate(({ cardId, target, where }) => {
    const card = document.querySelector(`.task-col-body .task-card[data-task-id="${cardId}"]`);
    if (!card) return false;
    if (where === 'above') return !!card.nextElementSibling?.matches(target);
    if (where === 'below') return !!card.previousElementSibling?.matches(target);
    return !!document.querySelector(target)?.contains(card);
  }, { cardId, target, where });
  await mouseDrag(page, { x: from.x + 10, y: from.y + from.height / 2 }, { x, y }, { landed });
}

const writes = (board) => board.requests.filter((r) => r.method !== 'GET').map((r) => [r.path, r.body]);

test('dragging a card to another column moves it there, then stores where it was dropped', async ({ open, page }) => {
  const { board } = await openBoard(open, page, [task('A', 'todo', 10), task('B', 'todo', 11), task('C', 'doing', 10), task('D', 'doing', 11)]);
  await drag(page, 'A', '.task-card[data-task-id="D"]', 'above');
  await until(() => writes(board).length >= 3, 'the move and the reorders');
  // Between C (10) and D (11): the card takes 11 and D is pushed to 12.
  assert.deepEqual(writes(board), [
    ['/app/tasks/A/move', { status: 'doing' }],
    ['/app/tasks/A/reorder', { position: 11 }],
    ['/app/tasks/D/reorder', { position: 12 }],
  ]);
  await until(async () => (await toastTexts(page)).includes('Moved to Doing'), 'the toast');
  assert.deepEqual(await columnOrder(page), { later: [], todo: ['B'], doing: ['C', 'A', 'D'], verify: [], done: [] });
  assert.deepEqual(board.ordered(), { todo: ['B'], doing: ['C', 'A', 'D'] });
  assert.deepEqual(await page.$$eval('.task-col-count', (c) => c.map((e) => e.textContent)), ['0', '1', '3', '0', '0']);
});

test('reordering within a column stores the new position; under another sort nothing is sent', async ({ open, page }) => {
  const { board } = await openBoard(open, page, [task('A', 'todo', 10), task('B', 'todo', 20), task('C', 'todo', 40)]);
  await drag(page, 'A', '.task-card[data-task-id="C"]', 'below');
  await until(() => writes(board).length >= 1, 'the reorder');
  assert.deepEqual(writes(board), [['/app/tasks/A/reorder', { position: 1040 }]]);
  await until(async () => (await toastTexts(page)).includes('Task reordered'), 'the toast');
  assert.deepEqual((await columnOrder(page)).todo, ['B', 'C', 'A']);

  // Under another sort a drop within a column only reloads the list, which
  // puts the card back in its sorted place.
  await page.evaluate(() => localStorage.setItem('bf_tasks_sort', 'updated_desc'));
  await page.click('button[title="Refresh"]');
  const sortedLists = () => board.requests.filter((r) => r.path === '/app/tasks?sort=updated_desc').length;
  await until(() => sortedLists() === 1, 'the sorted boot');
  await page.waitForTimeout(450);
  await drag(page, 'B', '.task-card[data-task-id="A"]', 'below');
  await until(() => sortedLists() === 2, 'the reload after the drop');
  assert.equal(writes(board).length, 1, 'a drop under another sort sent a write');
  assert.deepEqual((await columnOrder(page)).todo, ['B', 'C', 'A']);
});

test('a failed drop says so on the board and puts the card back', async ({ open, page }) => {
  const { bridge, board } = await openBoard(open, page, [task('A', 'todo', 10), task('B', 'doing', 10)]);
  const answer = bridge.handlers.get('tasks_request');
  bridge.on('tasks_request', (args) => (args.args.path.endsWith('/move') ? { status: 409, json: { error: 'Task is locked' } } : answer(args)));
  await drag(page, 'A', '.task-card[data-task-id="B"]', 'above');
  await page.waitForFunction(() => document.getElementById('tasks-error')?.textContent === 'Drag failed: Task is locked');
  await until(async () => (await toastTexts(page)).includes('Could not move task'), 'the toast');
  assert.deepEqual((await columnOrder(page)).todo, ['A']);
  assert.deepEqual(board.ordered(), { todo: ['A'], doing: ['B'] });
});

test('a live change moves one card in place and leaves every other card element alone', async ({ open, page }) => {
  const many = [];
  for (let i = 0; i < 60; i++) many.push(task(`T${i}`, ['todo', 'doing', 'verify'][i % 3], i * 10));
  const { board } = await openBoard(open, page, many);
  await page.evaluate(() => {
    window.__cards = new Map([...document.querySelectorAll('.task-card')].map((c) => [c.dataset.taskId, c]));
    window.__records = [];
    new MutationObserver((m) => window.__records.push(...m)).observe(document.getElementById('tasks-board'), { childList: true, subtree: true, characterData: true });
  });
  // Someone moves T3 (To-do) to Verify, at the top.
  Object.assign(board.find('T3'), { status: 'verify', position: -5, updated_at: '2026-03-02T10:00:00Z' });
  await board.change({ type: 'task.moved', taskId: 'T3' });
  await board.change({ type: 'task.updated', taskId: 'T3' });
  await until(async () => (await columnOrder(page)).verify[0] === 'T3', 'the card to move');
  const seen = await page.evaluate(() => {
    const cards = [...document.querySelectorAll('.task-card')];
    const structural = window.__records.filter((r) => r.type === 'childList');
    const movedCards = new Set(structural.flatMap((r) => [...r.addedNodes, ...r.removedNodes]).filter((n) => n.classList?.contains('task-card')).map((n) => n.dataset.taskId));
    const redrawn = new Set(structural.filter((r) => r.target.closest?.('.task-card')).map((r) => r.target.closest('.task-card').dataset.taskId));
    return {
      same: cards.every((c) => window.__cards.get(c.dataset.taskId) === c),
      movedCards: [...movedCards],
      redrawn: [...redrawn],
      count: cards.length,
    };
  });
  assert.deepEqual(seen, { same: true, movedCards: ['T3'], redrawn: ['T3'], count: 60 });
  // A burst of two changes cost one list request.
  await settle(400);
  assert.equal(board.requests.filter((r) => r.method === 'GET' && r.path.startsWith('/app/tasks') && !r.path.includes('/meta')).length, 2);

  // A change of the assistant's activity refreshes nothing.
  const before = board.requests.length;
  await board.change({ type: 'task.activity', taskId: 'T1' });
  await settle(400);
  assert.equal(board.requests.length, before);
});

test('the activity drawer polls the current run while open and stops when closed', async ({ open, page }) => {
  const { board } = await openBoard(open, page, [task('R', 'doing', 1, { assignee_builtin: true, builtin_run_state: 'running' })]);
  let step = 0;
  board.activity = () => {
    step += 1;
    const entries = [{ t: 't', x: 'web_search' }];
    for (let i = 1; i <= step; i++) entries.push({ t: 'p', x: `step ${i}` });
    return { activity: entries, running: true, model: 'openai/gpt-4.1', cost_micros: 5000 };
  };
  await page.click('.task-card[data-task-id="R"] button:has-text("Activity")');
  await page.waitForSelector('#tasks-activity-root .task-activity');
  assert.equal(await page.$eval('#tasks-activity-live', (e) => e.textContent.trim()), 'Live');
  const calls = () => board.requests.filter((r) => r.path === '/app/tasks/R/activity').length;
  await until(() => calls() === 1, 'the first read');
  await page.clock.fastForward(2500);
  await until(() => calls() === 2, 'a poll');
  await page.clock.fastForward(2500);
  await until(() => calls() === 3, 'another poll');
  await page.waitForFunction(() => document.querySelectorAll('#tasks-activity-body .task-act-prog').length === 3);
  assert.equal(await page.$eval('#tasks-activity-model', (e) => e.textContent.includes('gpt-4.1') && e.textContent.includes('$0.0050')), true);
  await page.click('.task-activity button[title="Close"]');
  assert.equal(await page.$eval('#tasks-activity-root', (e) => e.childNodes.length), 0);
  await page.clock.fastForward(10_000);
  await settle();
  assert.equal(calls(), 3);

  // A past run is read once: an empty transcript says so, and so does a
  // read that failed.
  board.activity = () => ({ activity: [], running: false });
  await page.evaluate(() => window.tasksOpenActivity(null, 'R', 'run-0'));
  await page.waitForFunction(() => document.querySelector('#tasks-activity-body')?.textContent === 'No activity recorded for this run.');
  assert.equal(await page.$eval('#tasks-activity-live', (e) => e.textContent.trim()), 'Ended');
  board.activity = () => { throw new Error('gone'); };
  await page.evaluate(() => window.tasksOpenActivity(null, 'R', 'run-1'));
  await page.waitForFunction(() => document.querySelector('#tasks-activity-body')?.textContent === 'Could not load the activity of this run.');
  assert.equal(await page.$eval('#tasks-activity-live', (e) => e.textContent.trim()), 'Ended');
  await page.clock.fastForward(10_000);
  await settle();
  assert.equal(board.requests.filter((r) => r.path.startsWith('/app/tasks/R/activity?runId=run-1')).length, 1);
});

test('the change stream reopens after it ends, waiting longer each time until "ready", and catches up', async ({ open, page }) => {
  const { bridge, board } = await openBoard(open, page, [task('A', 'todo', 1)]);
  const lists = () => board.requests.filter((r) => r.method === 'GET' && /^\/app\/tasks(\?|$)/.test(r.path)).length;
  const end = (i) => board.streams[i].open.resolve(null);
  // The page's clock stands still; only the test moves it.
  await page.clock.pauseAt(await page.evaluate(() => Date.now() + 10));
  const opened = async (n, ms) => {
    await settle(50);
    await page.clock.fastForward(ms - 1);
    await settle(50);
    assert.equal(board.streams.length, n - 1, `reopened before ${ms} ms`);
    await page.clock.fastForward(1);
    await until(() => board.streams.length === n, `stream ${n}`);
  };
  const before = lists();
  end(0);
  await opened(2, 1000);
  await until(() => lists() === before + 1, 'the catch-up refresh');
  end(1);
  await opened(3, 2000);
  end(2);
  await opened(4, 4000);
  await bridge.emit('tasks-change', { request_id: board.streamId, event: 'ready', data: '{}' });
  end(3);
  await opened(5, 1000);
  // A payload of a stream that is no longer followed changes nothing.
  const now = lists();
  await bridge.emit('tasks-change', { request_id: board.streams[0].requestId, event: 'change', data: '{"type":"task.updated"}' });
  await page.clock.fastForward(400);
  await settle();
  assert.equal(lists(), now);
});
