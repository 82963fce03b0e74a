import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { placeDrop, planDrop } from '../../app/tasks/position.js';
import { changeData, readStreamEvent, editorReaction, createDebounce, createChangeThrottle } from '../../app/tasks/changes.js';
import { longestIncreasingRun, reconcileBoard } from '../../app/tasks/reconcile.js';
import { columnsMarkup, taskCardSignature, cardDescription } from '../../app/tasks/card.js';
import { tasksListQuery } from '../../app/tasks/api.js';
import { TASK_STORE_INITIAL } from '../../app/tasks/store.js';
import { warmupStrip, serviceRunState } from '../../app/tasks/warmup.js';
import { shownRunState } from '../../app/tasks/run-state.js';
import { modelMenuSections, modelDisplayName, modelChipName, toggledFavorites } from '../../app/tasks/models.js';
import { priceLabel } from '../../app/tasks/shared.js';
import { activitySignature, activityBodyMarkup, toolLabel } from '../../app/tasks/activity-view.js';
import { projectOptions, assigneeFilterOptions } from '../../app/tasks/options.js';
import { renderPicker } from '../../app/tasks/picker.js';

describe('where a dropped card lands', () => {
  const after = (...positions) => positions.map((position, i) => ({ id: `n${i}`, position }));
  it.each([
    ['between 10 and 30', 10, after(30), 20, []],
    ['at the top, above a card at 5', null, after(5), -995, []],
    ['at the bottom, below a card at 40', 40, [], 1040, []],
    ['into an empty column', null, [], null, []],
    ['between neighbours of unknown position', null, after(null), null, []],
    // No integer between the neighbours: the card goes right after the one
    // above and the cards below that collide are pushed down, in order.
    ['between 10 and 11', 10, after(11, 30), 11, [{ id: 'n0', position: 12 }]],
    ['between two cards at 10', 10, after(10, 11, 12, 50), 11, [{ id: 'n0', position: 12 }, { id: 'n1', position: 13 }, { id: 'n2', position: 14 }]],
    ['between 10 and 12', 10, after(12), 11, []],
    ['between fractional neighbours', 10.5, after(11.2), 11.5, [{ id: 'n0', position: 12.5 }]],
    // Pinned cards may sit above cards of smaller positions: the midpoint as is.
    ['below a pinned card of a larger position', 50, after(10), 30, []],
  ])('%s', (_name, previous, following, position, shifts) => {
    expect(placeDrop({ previous, following })).toEqual({ position, shifts });
  });

  it.each([
    ['back at its own place', { fromStatus: 'todo', toStatus: 'todo', oldIndex: 2, newIndex: 2, sort: 'manual', previous: 10, following: [] }, null],
    ['within a column under manual order', { fromStatus: 'todo', toStatus: 'todo', oldIndex: 0, newIndex: 2, sort: 'manual', previous: 10, following: [{ id: 'a', position: 30 }] },
      { moved: false, reordered: true, position: 20, shifts: [] }],
    ['within a column under another sort: only a reload', { fromStatus: 'todo', toStatus: 'todo', oldIndex: 0, newIndex: 2, sort: 'updated_desc', previous: 10, following: [] },
      { moved: false, reordered: false, position: 1010, shifts: [] }],
    ['to another column under another sort: the move alone', { fromStatus: 'todo', toStatus: 'doing', oldIndex: 0, newIndex: 0, sort: 'title_asc', previous: null, following: [{ id: 'a', position: 10 }] },
      { moved: true, reordered: false, position: -990, shifts: [] }],
    ['to another column under manual order: move and reorder', { fromStatus: 'todo', toStatus: 'doing', oldIndex: 3, newIndex: 1, sort: 'manual', previous: 10, following: [{ id: 'a', position: 11 }] },
      { moved: true, reordered: true, position: 11, shifts: [{ id: 'a', position: 12 }] }],
    ['into an empty column: the move alone', { fromStatus: 'todo', toStatus: 'done', oldIndex: 0, newIndex: 0, sort: 'manual', previous: null, following: [] },
      { moved: true, reordered: false, position: null, shifts: [] }],
    ['within a column between cards of unknown position', { fromStatus: 'todo', toStatus: 'todo', oldIndex: 0, newIndex: 1, sort: 'manual', previous: null, following: [] }, null],
  ])('a drop %s', (_name, drop, plan) => {
    expect(planDrop(drop)).toEqual(plan);
  });
});

describe('the change stream', () => {
  it.each([
    ['ready', { request_id: 'r', event: 'ready', data: '{}' }, true, { kind: 'ready' }],
    ['a change', { request_id: 'r', event: 'change', data: '{"type":"task.updated","taskId":"T-1"}' }, true,
      { kind: 'change', change: { type: 'task.updated', taskId: 'T-1' } }],
    ['a change whose data is not JSON', { event: 'change', data: 'oops' }, true, { kind: 'change', change: {} }],
    ['assistant activity', { event: 'change', data: '{"type":"task.activity","taskId":"T-1"}' }, true, { kind: 'ignore' }],
    ['a relay error', { event: 'error', data: 'HTTP 502' }, true, { kind: 'ignore' }],
    ['another event', { event: 'ping', data: '' }, true, { kind: 'ignore' }],
    ['anything without a session', { event: 'change', data: '{}' }, false, { kind: 'ignore' }],
    ['an empty payload', null, true, { kind: 'ignore' }],
  ])('reads %s', (_name, payload, signedIn, out) => {
    expect(readStreamEvent(payload, { signedIn })).toEqual(out);
  });

  it('reads event data given as text or as an object', () => {
    expect(changeData('{"type":"x"}')).toEqual({ type: 'x' });
    expect(changeData({ type: 'x' })).toEqual({ type: 'x' });
    expect(changeData('[1]')).toEqual({});
    expect(changeData(undefined)).toEqual({});
  });

  const base = { openTaskId: 'E', suppressed: false, unsaved: false, staleShown: false, reopening: false };
  it.each([
    ['activity', { type: 'task.activity', taskId: 'E' }, {}, { bump: false, action: 'ignore' }],
    ['a change of another task', { type: 'task.updated', taskId: 'X' }, {}, { bump: false, action: 'ignore' }],
    ['the deletion of another task', { type: 'task.deleted', taskId: 'X' }, {}, { bump: false, action: 'ignore' }],
    ['a deletion that names no task', { type: 'task.deleted' }, {}, { bump: true, action: 'deleted' }],
    ['the board cleared', { type: 'tasks.cleared' }, {}, { bump: true, action: 'deleted' }],
    ['the board cleared right after an own write', { type: 'tasks.cleared' }, { suppressed: true }, { bump: true, action: 'deleted' }],
    ['the echo of an own write', { type: 'task.updated', taskId: 'E' }, { suppressed: true }, { bump: false, action: 'runState' }],
    ['a change while editing', { type: 'task.updated', taskId: 'E' }, { unsaved: true }, { bump: true, action: 'stale' }],
    ['a further change while the banner shows', { type: 'task.updated', taskId: 'E' }, { unsaved: true, staleShown: true }, { bump: true, action: 'keep' }],
    ['a change with nothing edited', { type: 'task.moved', taskId: 'E' }, {}, { bump: true, action: 'reopen' }],
    ['a change while a reopen runs', { type: 'task.moved', taskId: 'E' }, { reopening: true }, { bump: true, action: 'ignore' }],
  ])('an open editor meets %s', (_name, change, ctx, out) => {
    expect(editorReaction(change, { ...base, ...ctx })).toEqual(out);
  });

  describe('pacing', () => {
    beforeEach(() => vi.useFakeTimers());
    afterEach(() => vi.useRealTimers());

    it('gives the board one refresh 300 ms after the last of a burst', () => {
      const fn = vi.fn();
      const d = createDebounce(fn, 300);
      d.call();
      vi.advanceTimersByTime(200);
      d.call();
      vi.advanceTimersByTime(299);
      expect(fn).not.toHaveBeenCalled();
      vi.advanceTimersByTime(1);
      expect(fn).toHaveBeenCalledTimes(1);
    });

    it('hands the editor the latest change per window, and removals at once', () => {
      const seen = [];
      const t = createChangeThrottle((c) => seen.push(c.n ?? c.type), 300);
      t.push({ type: 'task.updated', n: 1 });
      t.push({ type: 'task.updated', n: 2 });
      vi.advanceTimersByTime(300);
      expect(seen).toEqual([2]);
      t.push({ type: 'task.updated', n: 3 });
      t.push({ type: 'task.deleted' });
      vi.advanceTimersByTime(1000);
      expect(seen).toEqual([2, 'task.deleted']);
    });
  });
});

describe('the list query', () => {
  const s = (over) => ({ ...TASK_STORE_INITIAL, sort: 'manual', ...over });
  it.each([
    [{}, ''],
    [{ sort: 'updated_desc' }, '?sort=updated_desc'],
    [{ filterAssignee: 'agent:a 1' }, '?assigneeAgentId=a%201'],
    [{ filterAssignee: 'user:u1' }, '?assigneeUserId=u1'],
    [{ filterAssignee: 'unassigned:' }, '?unassigned=1'],
    [{ filterAssignee: 'builtin:corvane' }, ''],
    [{ filterTags: ['a', 'b&c'], filterTagMatch: 'any' }, '?tags=a%2Cb%26c'],
    [{ filterPriority: 'high', filterTags: ['a'], filterTagMatch: 'all', filterProject: 'p1', searchQuery: 'x y', sort: 'title_asc' },
      '?priority=high&tags=a&tagMatch=all&projectId=p1&q=x%20y&sort=title_asc'],
  ])('%o gives %s', (over, query) => {
    expect(tasksListQuery(s(over))).toBe(query);
  });
});

describe('cards', () => {
  const task = (over = {}) => ({ id: 'T-1', title: 'A', status: 'todo', priority: 'none', tags: [], updated_at: '1', ...over });

  it('change signature exactly when something they show changes', () => {
    const sig = taskCardSignature(task(), true);
    expect(taskCardSignature(task(), true)).toBe(sig);
    for (const over of [{ title: 'B' }, { tags: ['x'] }, { pinned: true }, { builtin_run_state: 'running' }, { associated_tasks: [{ id: 'T-2' }] },
      { project: { id: 'p', name: 'P', color: '#fff' } }, { updated_at: '2' }, { attachment_count: 1 }]) {
      expect(taskCardSignature(task(over), true)).not.toBe(sig);
    }
    expect(taskCardSignature(task(), false)).not.toBe(sig);
    expect(taskCardSignature(task({ position: 99 }), true)).toBe(sig);
  });

  it('show the description without mention tokens, cut at 80 characters', () => {
    expect(cardDescription('See @[Page: Handbook] now')).toBe('See Handbook now');
    expect(cardDescription('x'.repeat(81))).toBe(`${'x'.repeat(80)}…`);
    expect(cardDescription('x'.repeat(80))).toBe('x'.repeat(80));
  });

  it('escape what the service sends and keep ids out of inline script', () => {
    document.body.innerHTML = `<div>${columnsMarkup([task({ id: 'x"><img src=x onerror=alert(1)>', title: '<b>t</b>', assignee_builtin: true, builtin_run_state: 'running',
      tags: ['<i>'], project: { id: 1, name: 'P', color: 'red;background:url(x)' } })], { meta: TASK_STORE_INITIAL.meta, showProjectBadge: true })}</div>`;
    expect(document.querySelector('img')).toBeNull();
    expect(document.querySelector('b')).toBeNull();
    const card = document.querySelector('.task-card');
    expect(card.getAttribute('data-task-id')).toBe('x"><img src=x onerror=alert(1)>');
    for (const b of document.querySelectorAll('[onclick]')) expect(b.getAttribute('onclick')).toMatch(/^tasks\w+\(event, this\.dataset\.taskId\)$/);
    expect(document.querySelector('.task-project-dot').getAttribute('style')).toBe('background:var(--accent)');
  });

  it('leave an empty column body without any child node', () => {
    document.body.innerHTML = columnsMarkup([], { meta: TASK_STORE_INITIAL.meta, hideLater: true, hideDone: true });
    expect([...document.querySelectorAll('.task-col')].map((c) => c.dataset.status)).toEqual(['todo', 'doing', 'verify']);
    for (const body of document.querySelectorAll('.task-col-body')) expect(body.childNodes.length).toBe(0);
  });
});

describe('reconciliation', () => {
  const view = { meta: TASK_STORE_INITIAL.meta, showProjectBadge: true, hideDone: false, hideLater: false };
  const tasks = (spec) => spec.map(([id, status, title = id]) => ({ id, status, title, priority: 'none', tags: [], updated_at: '1' }));
  function board(list) {
    document.body.innerHTML = `<div id="tasks-board">${columnsMarkup(list, view)}</div>`;
    return document.getElementById('tasks-board');
  }
  const order = (b) => Object.fromEntries([...b.querySelectorAll('.task-col-body')].map((c) => [c.dataset.status, [...c.children].map((e) => e.dataset.taskId)]));

  it('finds the fewest cards to move', () => {
    expect([...longestIncreasingRun([1, 2, 0])].sort()).toEqual([0, 1]);
    expect([...longestIncreasingRun([-1, 0, -1, 1])].sort()).toEqual([1, 3]);
    expect(longestIncreasingRun([]).size).toBe(0);
  });

  it('moves, redraws, adds and removes cards in place, touching only those', () => {
    const b = board(tasks([['a', 'todo'], ['b', 'todo'], ['c', 'todo'], ['d', 'doing'], ['e', 'done']]));
    const before = Object.fromEntries([...b.querySelectorAll('.task-card')].map((c) => [c.dataset.taskId, c]));
    const records = [];
    const observer = new MutationObserver((m) => records.push(...m));
    observer.observe(b, { childList: true, subtree: true, characterData: true, attributes: true });

    const next = tasks([['b', 'todo'], ['c', 'todo'], ['a', 'doing'], ['d', 'doing', 'D!'], ['f', 'verify']]);
    expect(reconcileBoard(b, next, view, { reducedMotion: true })).toBe(true);
    const mutations = observer.takeRecords().concat(records);
    observer.disconnect();

    expect(order(b)).toEqual({ later: [], todo: ['b', 'c'], doing: ['a', 'd'], verify: ['f'], done: [] });
    for (const id of ['a', 'b', 'c', 'd']) expect(b.querySelector(`[data-task-id="${id}"]`)).toBe(before[id]);
    expect(before.e.isConnected).toBe(false);
    expect(before.d.querySelector('.task-card-title').textContent).toBe('D!');
    // b and c kept their elements and were not moved or redrawn.
    const touched = new Set(mutations.map((m) => (m.target.closest ? m.target.closest('.task-card') : null)).filter(Boolean));
    expect(touched.has(before.b) || touched.has(before.c)).toBe(false);
    const moved = mutations.flatMap((m) => [...m.addedNodes]).filter((n) => n.classList?.contains('task-card'));
    expect(moved.map((n) => n.dataset.taskId).sort()).toEqual(['a', 'f']);
    expect([...b.querySelectorAll('.task-col-count')].map((c) => c.textContent)).toEqual(['0', '2', '2', '1', '0']);
    expect(b.querySelector('#task-col-body-done').childNodes.length).toBe(0);
  });

  it('gives a repeated id its own card and asks for a full render when a column is missing', () => {
    const b = board(tasks([['a', 'todo']]));
    reconcileBoard(b, tasks([['a', 'todo'], ['a', 'todo']]), view, { reducedMotion: true });
    expect(b.querySelectorAll('#task-col-body-todo .task-card')).toHaveLength(2);
    b.querySelector('#task-col-body-later').remove();
    expect(reconcileBoard(b, [], view, { reducedMotion: true })).toBe(false);
  });
});

describe('the assistant', () => {
  const now = Date.parse('2026-03-02T10:00:00Z');
  const at = (ms) => new Date(now + ms).toISOString();
  const strip = (over) => {
    document.body.innerHTML = warmupStrip({ id: 'T-1', assignee_builtin: true, ...over }, now);
    return document.body;
  };

  it('counts down a warm-up, says it is starting once the time has passed, and shows a run', () => {
    expect(strip({ builtin_run_state: 'warming', builtin_activate_at: at(61_000) }).querySelector('.task-warmup-label').textContent).toBe('Corvane starts in 1:01');
    expect(strip({ builtin_run_state: 'warming', builtin_activate_at: at(500) }).querySelector('.task-warmup-countdown').textContent).toBe('0:01');
    const late = strip({ builtin_run_state: 'warming', builtin_activate_at: at(-5) });
    expect(late.querySelector('.task-warmup-label').textContent).toBe('Corvane starting…');
    expect([...late.querySelectorAll('button')].map((b) => b.textContent)).toEqual(['Start now', 'Undo']);
    const run = strip({ builtin_run_state: 'running' });
    expect(run.querySelector('.task-warmup-running .task-warmup-spinner')).not.toBeNull();
    expect([...run.querySelectorAll('button')].map((b) => b.textContent)).toEqual(['Activity', 'Stop']);
    expect(strip({ builtin_run_state: 'warming' }).innerHTML).toBe('');
    expect(warmupStrip({ id: 'T-1', builtin_run_state: 'running' })).toBe('');
  });

  it('compares the run state the editor shows with the service', () => {
    const cases = [
      ['<div class="task-lock-banner"></div>', 'running'],
      ['<span class="task-warmup-label"></span>', 'warming'],
      ['', 'none'],
    ];
    for (const [inner, shown] of cases) {
      document.body.innerHTML = `<div id="tasks-modal-overlay">${inner}</div>`;
      expect(shownRunState()).toBe(shown);
    }
    document.body.innerHTML = '';
    expect(shownRunState()).toBe('none');
    expect(serviceRunState({ assignee_builtin: true, builtin_run_state: 'running' })).toBe('running');
    expect(serviceRunState({ assignee_builtin: false, builtin_run_state: 'running' })).toBe('none');
    expect(serviceRunState({ assignee_builtin: true, builtin_run_state: '' })).toBe('none');
  });
});

describe('the model menu', () => {
  const catalog = [
    { id: 'a/locked', name: 'Locked', allowed: false },
    { id: 'b/one', name: 'One' },
    { id: 'c/two', name: 'Two' },
    { id: 'd/fav', name: 'Fav' },
    { id: 'e/lockfav', name: 'LF', allowed: false },
  ];
  const ids = (list) => list.map((m) => m.id);

  it('lists favourites in catalogue order, then the others with locked ones last', () => {
    const s = modelMenuSections({ catalog, loaded: true, favorites: ['e/lockfav', 'd/fav'] });
    expect(ids(s.favorites)).toEqual(['d/fav', 'e/lockfav']);
    expect(ids(s.others)).toEqual(['b/one', 'c/two', 'a/locked']);
    expect(s.matched).toBe(true);
  });

  it('filters by id or name, says when nothing matched, and waits for the catalogue', () => {
    expect(ids(modelMenuSections({ catalog, loaded: true, search: '  TWO ' }).others)).toEqual(['c/two']);
    expect(ids(modelMenuSections({ catalog, loaded: true, search: 'b/' }).others)).toEqual(['b/one']);
    expect(modelMenuSections({ catalog, loaded: true, search: 'zzz' })).toEqual({ loading: false, favorites: [], others: [], matched: false });
    expect(modelMenuSections({ catalog, loaded: false }).loading).toBe(true);
    const many = Array.from({ length: 150 }, (_, i) => ({ id: `m/${i}` }));
    expect(modelMenuSections({ catalog: many, loaded: true }).others).toHaveLength(100);
  });

  it('puts a new favourite first and takes an old one out', () => {
    expect(toggledFavorites(['a', 'b'], 'c')).toEqual(['c', 'a', 'b']);
    expect(toggledFavorites(['a', 'b'], 'a')).toEqual(['b']);
  });

  it('shows a price line only for a priced model while costs are shown', () => {
    expect(priceLabel({ cost: { inputPerM: 3, outputPerM: 15 } }, true)).toContain('$3 / $15 per 1M');
    expect(priceLabel({ cost: { inputPerM: 3, outputPerM: 15 } }, false)).toBe('');
    expect(priceLabel({ cost: { free: true, inputPerM: 3 } }, true)).toBe('');
    expect(priceLabel({ cost: {} }, true)).toBe('');
  });

  it('names models', () => {
    expect(modelDisplayName('', catalog)).toBe('Default');
    expect(modelDisplayName('b/one', catalog)).toBe('One');
    expect(modelDisplayName('x/y', catalog)).toBe('x/y');
    expect(modelChipName('b/one', catalog, true)).toBe('One');
    expect(modelChipName('b/one', catalog, false)).toBe('one');
    expect(modelChipName('plain', [], false)).toBe('plain');
    expect(modelChipName('trailing/', [], false)).toBe('trailing/');
  });
});

describe('the activity transcript', () => {
  it('redraws only when the entries or the running state change', () => {
    expect(activitySignature([], true)).toBe('0||1');
    expect(activitySignature([{ t: 'r', x: 'abc' }], false)).toBe('1|r:3|0');
  });

  it.each([
    [{ entries: [], running: true }, 'Corvane is starting up…'],
    [{ entries: [], running: false }, 'No activity recorded for this run.'],
    [{ entries: [], running: false, loaded: false }, 'Loading activity…'],
    [{ entries: [], running: false, failed: true }, 'Could not load the activity of this run.'],
  ])('says what an empty drawer means: %o', (state, text) => {
    document.body.innerHTML = activityBodyMarkup(state);
    expect(document.body.textContent).toBe(text);
  });

  it('draws tools, progress and reasoning as text, then the end line', () => {
    document.body.innerHTML = activityBodyMarkup({ entries: [{ t: 't', x: 'web_search_' }, { t: 'p', x: '<b>3</b>' }, { t: 'x', x: 'why' }], running: false });
    expect([...document.body.children].map((e) => e.className)).toEqual(['task-act-line task-act-tool', 'task-act-line task-act-prog', 'task-act-reason', 'task-act-done']);
    expect(document.querySelector('b')).toBeNull();
    expect(toolLabel(' _ ')).toBe('Tool');
    expect(toolLabel('web_search')).toBe('Web search');
  });
});

describe('picker options', () => {
  const meta = {
    agents: [{ id: 'a1', display_name: 'Nova' }],
    members: [{ id: 'u1', first_name: 'Ada', last_name: '', email: 'a@x' }, { id: 'u2', first_name: '', last_name: '', email: 'g@x' }],
    projects: [{ id: 'p1', name: 'One' }, { id: 'p2', name: 'Two' }, { id: 'p3', name: 'Three' }],
    recentProjectIds: ['p3', 'gone', 'p1'],
  };

  it('group recent projects first when asked', () => {
    const opts = projectOptions({ sectioned: true, includeNone: true, noneLabel: 'No project' }, meta);
    expect(opts.map((o) => [o.value, o.group ?? ''])).toEqual([['', ''], ['p3', 'Last used'], ['p1', 'Last used'], ['p2', 'All projects']]);
    expect(opts[0].label).toBe('No project');
    expect(projectOptions({}, meta).map((o) => o.value)).toEqual(['', 'p1', 'p2', 'p3']);
  });

  it('render with group headers and the current value marked', () => {
    document.body.innerHTML = renderPicker('f', 'user:u2', assigneeFilterOptions(meta), 'Assignee');
    expect([...document.querySelectorAll('.task-picker-group')].map((g) => g.textContent)).toEqual(['Agents', 'Team members']);
    expect(document.querySelector('.task-picker-option.active').textContent.trim()).toBe('g@x');
    expect(document.querySelector('.task-picker-trigger-label').textContent.trim()).toBe('g@x');
  });
});
