import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createOmnisearchStore, createSearcher } from '../../app/omnisearch/search.js';
import { moveHighlight, resultType, resultsOf, searchPath } from '../../app/omnisearch/results.js';
import { listMarkup } from '../../app/omnisearch/palette.js';

// The chat itself is not under test: its store and composer are stand-ins.
vi.mock('../../app/chat/index.js', () => {
  const state = {};
  return {
    chatStore: { get: () => state, set: (p) => Object.assign(state, p) },
    putComposerText: (text) => { state.composer = text; },
    setChatHooks: () => {},
  };
});

describe('results and their order', () => {
  it('keeps the service order and drops entries that are not results', () => {
    const answer = { results: [{ type: 'page', id: 2, label: 'B' }, null, 'x', [1], { type: 'task', id: 1, label: 'A' }] };
    expect(resultsOf(answer).map((r) => r.id)).toEqual([2, 1]);
    expect(resultsOf({ results: 'nope' })).toEqual([]);
    expect(resultsOf(null)).toEqual([]);
  });

  it.each([
    ['task', 'Task', 'bi-check2-square'],
    ['page', 'Page', 'bi-file-earmark-text'],
    ['file', 'File', 'bi-paperclip'],
    ['conversation', 'Chat', 'bi-chat-dots'],
    ['stash', 'Stash', 'bi-bookmark-heart'],
    ['prompt', 'Prompt', 'bi-stars'],
    ['toString', 'Task', 'bi-check2-square'],
    [undefined, 'Task', 'bi-check2-square'],
  ])('type %s shows %s', (type, badge, icon) => {
    expect(resultType(type)).toEqual({ badge, icon });
  });

  it('encodes the query as a URI component', () => {
    expect(searchPath('a&b c/ü')).toBe('/app/quick-chat/mentions?types=task,page,file,conversation,stash,prompt&q=a%26b%20c%2F%C3%BC');
  });

  it.each([
    // active, count, key, next
    [-1, 3, 'ArrowDown', 0],
    [0, 3, 'ArrowDown', 1],
    [2, 3, 'ArrowDown', 0],
    [-1, 3, 'ArrowUp', 2],
    [0, 3, 'ArrowUp', 2],
    [2, 3, 'ArrowUp', 1],
    [5, 3, 'ArrowUp', 2],
    [-1, 0, 'ArrowDown', -1],
  ])('from %i of %i, %s highlights %i', (active, count, key, next) => {
    expect(moveHighlight(active, count, key)).toBe(next);
  });
});

describe('the list markup', () => {
  const base = { items: [], active: -1, query: '', status: 'done' };
  it.each([
    [{ status: 'searching' }, 'Searching…'],
    [{ status: 'failed', query: 'x' }, 'Could not search.'],
    [{}, 'No matches.'],
  ])('%o shows %s', (state, text) => {
    const el = document.createElement('div');
    el.innerHTML = listMarkup({ ...base, ...state });
    expect(el.textContent).toBe(text);
  });

  it('no results for a query: the query in bold, escaped, and the five create chips', () => {
    const el = document.createElement('div');
    el.innerHTML = listMarkup({ ...base, query: '<img src=x onerror=alert(1)>' });
    expect(el.querySelector('b').textContent).toBe('<img src=x onerror=alert(1)>');
    expect(el.querySelector('img')).toBeNull();
    expect([...el.querySelectorAll('.omnisearch-chip')].map((c) => c.textContent)).toEqual(['New Chat', 'New Task', 'New Page', 'New Project', 'New Runbook']);
  });
});

describe('searching', () => {
  let store;
  let request;
  let pending;
  beforeEach(() => {
    vi.useFakeTimers();
    store = createOmnisearchStore();
    pending = [];
    request = vi.fn((q) => new Promise((resolve, reject) => pending.push({ q, resolve, reject })));
  });
  afterEach(() => vi.useRealTimers());

  const answerFor = async (q, value, fail = false) => {
    const p = pending.find((x) => x.q === q);
    if (fail) p.reject(new Error('down'));
    else p.resolve(value);
    await vi.advanceTimersByTimeAsync(0);
  };

  it('one request for quick typing, after 150 ms', async () => {
    const s = createSearcher(store, request);
    s.search('a');
    await vi.advanceTimersByTimeAsync(100);
    s.search('ab');
    await vi.advanceTimersByTimeAsync(100);
    s.search(' abc ');
    await vi.advanceTimersByTimeAsync(149);
    expect(request).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(request.mock.calls).toEqual([['abc']]);
    expect(store.get().status).toBe('searching');
  });

  it('an older answer arriving after a newer one is dropped, also after a failure', async () => {
    const s = createSearcher(store, request);
    s.search('a');
    await vi.advanceTimersByTimeAsync(150);
    s.search('ab');
    await vi.advanceTimersByTimeAsync(150);
    await answerFor('ab', { results: [{ type: 'task', id: 'new' }] });
    expect(store.get().items.map((i) => i.id)).toEqual(['new']);
    await answerFor('a', { results: [{ type: 'task', id: 'old' }] });
    expect(store.get().items.map((i) => i.id)).toEqual(['new']);
    expect(store.get().query).toBe('ab');

    s.search('abc');
    await vi.advanceTimersByTimeAsync(150);
    s.search('abcd');
    await vi.advanceTimersByTimeAsync(150);
    await answerFor('abcd', { results: [] });
    await answerFor('abc', null, true);
    expect(store.get().status).toBe('done');
  });

  it('keeps the results on screen while the next search runs; a failure empties them', async () => {
    const s = createSearcher(store, request);
    s.search('a');
    await vi.advanceTimersByTimeAsync(150);
    await answerFor('a', { results: [{ type: 'page', id: 1 }] });
    store.set({ active: 0 });
    s.search('ab');
    expect(store.get().status).toBe('done');
    expect(store.get().items).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(150);
    await answerFor('ab', null, true);
    expect(store.get()).toMatchObject({ items: [], active: -1, status: 'failed' });
  });

  it('closing drops the pending search and any answer on its way', async () => {
    const s = createSearcher(store, request);
    s.search('a');
    await vi.advanceTimersByTimeAsync(150);
    s.search('ab');
    s.close();
    await vi.advanceTimersByTimeAsync(500);
    expect(request.mock.calls).toEqual([['a']]);
    await answerFor('a', { results: [{ type: 'task', id: 1 }] });
    expect(store.get()).toMatchObject({ items: [], query: '', active: -1, status: 'idle' });
  });
});

describe('creating from the query', async () => {
  const { register } = await import('../../app/core/registry.js');
  const { createFromQuery, openResult } = await import('../../app/omnisearch/actions.js');
  const calls = [];
  const record = (name) => (...args) => calls.push([name, ...args]);
  register({
    name: 'test-doubles',
    handlers: Object.fromEntries(['quickChatNew', 'quickChatSend', 'pagesNew', 'pagesOpen', 'tasksOpenEditor',
      'openVaultryFile', 'quickChatResume', 'quickChatInsertPrompt'].map((n) => [n, record(n)])),
  });
  beforeEach(() => {
    calls.length = 0;
  });

  it.each([
    ['chat', 'plan my week', [['quickChatNew'], ['quickChatSend']]],
    ['chat', '', [['quickChatNew']]],
    ['page', 'Ideas', [['pagesNew', 'Ideas']]],
    ['page', '', [['pagesNew', 'Untitled']]],
    ['task', '', [['tasksOpenEditor', null]]],
  ])('%s from %j', async (type, query, expected) => {
    await createFromQuery(type, query);
    expect(calls).toEqual(expected);
  });

  it('a chat from the query is sent from the composer', async () => {
    const { chatStore } = await import('../../app/chat/index.js');
    await createFromQuery('chat', 'plan my week');
    expect(chatStore.get().composer).toBe('plan my week');
  });

  it('a new task gets the query as its title field', async () => {
    document.body.innerHTML = '<input id="tasks-edit-title">';
    await createFromQuery('task', 'Call the bank');
    expect(document.getElementById('tasks-edit-title').value).toBe('Call the bank');
    expect(document.activeElement.id).toBe('tasks-edit-title');
  });

  it.each([
    [{ type: 'task', id: 't1' }, [['tasksOpenEditor', 't1']]],
    [{ type: 'page', id: 'p1' }, [['pagesOpen', 'p1', { collapseList: true }]]],
    [{ type: 'file', id: 'f1', label: 'a.pdf' }, [['openVaultryFile', 'f1', 'a.pdf']]],
    [{ type: 'conversation', id: 'c1' }, [['quickChatResume', 'c1']]],
    [{ type: 'prompt', id: 'pr1' }, [['quickChatInsertPrompt', 'pr1']]],
    [{ type: 'mystery', id: 'm1' }, []],
  ])('selecting %o', async (item, expected) => {
    await openResult(item);
    expect(calls).toEqual(expected);
  });
});
