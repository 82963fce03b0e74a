import { describe, expect, it, beforeEach, vi } from 'vitest';
import { installBridge, flush } from './bridge-double.js';
import { chatStore, initialChatState } from '../../app/chat/store.js';
import { historyIconName, historyIconMarkup, safeProjectColor, historyTitle, deleteConfirmMessage, historyEntryMarkup } from '../../app/chat/history-markup.js';
import { filterConversationIcons, CONVERSATION_ICONS } from '../../app/chat/history-icons.js';
import { loadHistory, refreshHistory, onSearchInput, listPath, setSort } from '../../app/chat/history-list.js';
import { renameStart } from '../../app/chat/history-actions.js';
import { placeMenu } from '../../app/chat/history-menu.js';

const conv = (id, title = `Chat ${id}`, extra = {}) => ({ id, title, updated_at: '2026-03-01T10:00:00Z', ...extra });

function mountSidebar() {
  document.body.innerHTML = `<button id="qc-history-refresh-btn"></button><button id="qc-clear-all" class="hidden"></button>
<div id="qc-sort-menu" class="hidden"><button class="qc-sort-option" data-sort="updated"></button><button class="qc-sort-option" data-sort="created"></button></div>
<div id="qc-history-list"></div>`;
  return document.getElementById('qc-history-list');
}

// Answers the list and search requests from a function of the path.
function historyBridge(answer) {
  const bridge = installBridge({
    quick_chat_request: ({ args }) => answer(args),
    theme_request: () => ({ status: 200, json: {} }),
  });
  return bridge;
}

beforeEach(() => {
  chatStore.reset?.();
  chatStore.set(initialChatState());
});

describe('history entry rules', () => {
  it.each([
    [{ icon: 'rocket-takeoff' }, 'rocket-takeoff'],
    [{ icon: 'not-an-icon' }, 'chat-left-text'],
    [{ icon: 'x', invited: true }, 'people'],
    [{ agent_id: 'project-creation' }, 'folder-fill'],
    [{ agent_id: 'runbook-creation' }, 'collection-play'],
    [{ icon: 'bug', agent_id: 'project-creation' }, 'bug'],
    [{}, 'chat-left-text'],
  ])('icon of %j is %s', (c, name) => {
    expect(historyIconName(c)).toBe(name);
  });

  it.each([
    ['#abc', '#abc'], ['#A1B2C3D4', '#A1B2C3D4'], ['#ab', null], ['#123456789', null],
    ['red', null], ['#fff;background:url(x)', null], ['#fff"><script>', null], [null, null],
  ])('project colour %j is used as %j', (color, used) => {
    expect(safeProjectColor(color)).toBe(used);
    const html = historyIconMarkup({ agent_id: 'project-creation', project: { color } });
    expect(html.includes('style=')).toBe(used !== null);
  });

  it('marks: spinner while streaming, the unread dot only when not shown', () => {
    expect(historyIconMarkup(conv('a'), { streaming: true })).toContain('qc-history-spinner');
    expect(historyIconMarkup(conv('a'), { unread: true })).toContain('qc-history-corner-dot');
    expect(historyIconMarkup(conv('a'), { unread: true, active: true })).not.toContain('qc-history-corner-dot');
  });

  it('titles lose mention tokens; service text stays text', () => {
    expect(historyTitle({ title: 'Ask about @[Task: Ship it] now' })).toBe('Ask about Ship it now');
    expect(historyTitle({ title: '  ' })).toBe('Chat');
    expect(deleteConfirmMessage({ title: 'Plan' })).toBe('Delete "Plan"? This cannot be undone.');
    expect(deleteConfirmMessage(null)).toBe('Delete "this conversation"? This cannot be undone.');
    const html = historyEntryMarkup(conv('x"y', '<img src=x onerror=alert(1)>'), {});
    const box = document.createElement('div');
    box.innerHTML = html;
    expect(box.querySelector('img')).toBeNull();
    expect(box.firstElementChild.getAttribute('data-id')).toBe('x"y');
    expect(box.querySelector('.qc-history-title').textContent).toBe('<img src=x onerror=alert(1)>');
  });

  it('icon search and menu placement', () => {
    expect(CONVERSATION_ICONS).toHaveLength(82);
    expect(filterConversationIcons(' MONEY ').map((i) => i.name)).toEqual(['coin', 'wallet2']);
    expect(filterConversationIcons('zzz')).toEqual([]);
    const vp = { width: 800, height: 600 };
    expect(placeMenu({ top: 100, bottom: 120, right: 300 }, { width: 190, height: 220 }, vp)).toEqual({ top: 124, left: 110 });
    expect(placeMenu({ top: 500, bottom: 520, right: 100 }, { width: 190, height: 220 }, vp)).toEqual({ top: 276, left: 8 });
    expect(placeMenu({ top: 20, bottom: 40, right: 300 }, { width: 190, height: 580 }, vp).top).toBe(8);
  });

  it('paths encode the search text and sort', () => {
    expect(listPath('created', 'a&b c/#')).toBe('/app/quick-chat/conversations?sort=created&q=a%26b%20c%2F%23');
    expect(listPath('bogus')).toBe('/app/quick-chat/conversations?sort=updated');
  });
});

describe('the history list', () => {
  it('is reconciled by id: a changed title replaces one row, the rest stay', async () => {
    const list = mountSidebar();
    let titles = ['A', 'B', 'C', 'D'];
    historyBridge(() => ({ status: 200, json: { conversations: titles.map((t) => conv(t[0], t)) } }));
    await loadHistory();
    const before = [...list.children];
    expect(before.map((e) => e.textContent)).toEqual(['A', 'B', 'C', 'D']);
    expect(document.getElementById('qc-clear-all').classList.contains('hidden')).toBe(false);
    titles = ['D', 'A', 'B!', 'C'];
    await refreshHistory();
    const after = [...list.children];
    expect(after.map((e) => e.textContent)).toEqual(['D', 'A', 'B!', 'C']);
    expect(after[0]).toBe(before[3]);
    expect(after[1]).toBe(before[0]);
    expect(after[2]).not.toBe(before[1]);
    expect(after[3]).toBe(before[2]);
  });

  it('shows loading, the retry line, and the two empty texts', async () => {
    const list = mountSidebar();
    let fail = true;
    const pending = [];
    historyBridge(({ path }) => {
      if (path.includes('q=')) return { status: 200, json: { conversations: [] } };
      if (fail) return { status: 500, json: { error: 'down' } };
      return new Promise((r) => pending.push(r));
    });
    await loadHistory();
    expect(list.textContent).toBe("Couldn't load chats. Retry");
    fail = false;
    list.querySelector('[data-history-action="retry"]');
    const { retryHistory } = await import('../../app/chat/history-list.js');
    const retry = retryHistory();
    await flush();
    expect(list.textContent).toBe('Loading…');
    pending[0]({ status: 200, json: { conversations: [] } });
    await retry;
    expect(list.textContent).toBe('No chats yet.');
    onSearchInput({ value: 'nothing' });
    await vi.waitFor(() => expect(list.textContent).toBe('No matching chats.'));
  });

  it('refresh is single-flight and marks its button busy', async () => {
    mountSidebar();
    const pending = [];
    const bridge = historyBridge(() => new Promise((r) => pending.push(r)));
    const a = refreshHistory();
    const b = refreshHistory();
    expect(a).toBe(b);
    const btn = document.getElementById('qc-history-refresh-btn');
    expect(btn.disabled).toBe(true);
    expect(btn.classList.contains('is-refreshing')).toBe(true);
    await flush();
    expect(bridge.callsOf('quick_chat_request')).toHaveLength(1);
    pending[0]({ status: 500, json: {} });
    await a;
    expect(btn.disabled).toBe(false);
    expect(refreshHistory()).not.toBe(a);
  });
});

describe('history search', () => {
  it('keeps only the newest answer when answers arrive out of order', async () => {
    vi.useFakeTimers();
    try {
      const list = mountSidebar();
      const waiting = {};
      historyBridge(({ path }) => new Promise((r) => { waiting[new URL(path, 'http://x').searchParams.get('q') || ''] = r; }));
      chatStore.set({ historyLoaded: true, conversations: [conv('all', 'Everything')] });
      onSearchInput({ value: 'tr' });
      await vi.advanceTimersByTimeAsync(160);
      onSearchInput({ value: 'trip ' });
      await vi.advanceTimersByTimeAsync(100);
      expect(Object.keys(waiting)).toEqual(['tr']); // the debounce held the second
      await vi.advanceTimersByTimeAsync(60);
      waiting.trip({ status: 200, json: { conversations: [conv('t2', 'Trip to Lyon')] } });
      await vi.advanceTimersByTimeAsync(0);
      waiting.tr({ status: 200, json: { conversations: [conv('t1', 'Tram times')] } });
      await vi.advanceTimersByTimeAsync(0);
      expect(list.textContent).toBe('Trip to Lyon');
      // Emptying the field shows the whole list, and a late answer does not come back.
      onSearchInput({ value: '' });
      expect(list.textContent).toBe('Everything');
    } finally {
      vi.useRealTimers();
    }
  });

  it('a new sort while searching runs the search again instead of reloading the list', async () => {
    mountSidebar();
    const bridge = historyBridge(() => ({ status: 200, json: { conversations: [] } }));
    chatStore.set({ historyQuery: 'x', historyResults: [] });
    await setSort('created');
    await flush();
    const paths = bridge.callsOf('quick_chat_request').map((c) => c.args.args.path);
    expect(paths).toEqual(['/app/quick-chat/conversations?sort=created&q=x']);
    expect(bridge.callsOf('theme_request')[0].args.args).toEqual({ method: 'POST', path: '/app/settings/advanced', body: { chat_history_sort: 'created' } });
  });
});

describe('rename in place', () => {
  it.each([
    ['Enter then blur', 'New name', ['Enter', 'blur'], 1],
    ['blur', 'New name', ['blur'], 1],
    ['unchanged', 'Old', ['Enter'], 0],
    ['empty', '   ', ['Enter'], 0],
    ['Escape', 'New name', ['Escape', 'blur'], 0],
  ])('%s sends %#', async (_label, text, steps, patches) => {
    const list = mountSidebar();
    const bridge = historyBridge(({ method }) => (method === 'GET' ? { status: 200, json: { conversations: [conv('c1', 'Old')] } } : { status: 200, json: {} }));
    await loadHistory();
    renameStart('c1');
    const field = list.querySelector('.qc-history-rename');
    expect(field.value).toBe('Old');
    field.value = text;
    for (const s of steps) {
      if (s === 'blur') field.dispatchEvent(new Event('blur'));
      else field.dispatchEvent(new KeyboardEvent('keydown', { key: s }));
    }
    await flush();
    await flush();
    const sent = bridge.callsOf('quick_chat_request').filter((c) => c.args.args.method === 'PATCH');
    expect(sent).toHaveLength(patches);
    if (patches) expect(sent[0].args.args.body).toEqual({ title: 'New name' });
    expect(list.querySelector('.qc-history-rename')).toBeNull();
    expect(list.textContent).toBe(patches ? 'New name' : 'Old');
  });
});
