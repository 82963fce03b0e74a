// The history list in the sidebar: loading, refreshing, searching and
// sorting the user's conversations, and drawing them in place (unchanged
// rows keep their elements, so the periodic refresh does not rebuild the
// sidebar).
import { quickChatRequest, themeRequest } from '../core/proxy.js';
import { patchKeyed, setMarkup } from '../core/keyed-list.js';
import { chatStore } from './store.js';
import { injectChatStyles } from './style.js';
import { historyEntryMarkup, historyEmptyMarkup, historyIconMarkup } from './history-markup.js';

export const SEARCH_DEBOUNCE_MS = 160;
const LIST_PATH = '/app/quick-chat/conversations';

// (quickChatRequest retries once after a session refresh itself)
const request = quickChatRequest;
const listOf = (json) => (Array.isArray(json?.conversations) ? json.conversations.filter((c) => c && typeof c === 'object' && c.id != null) : []);
const sortValue = (s) => (s === 'created' ? 'created' : 'updated');

export function listPath(sort, query) {
  const base = `${LIST_PATH}?sort=${encodeURIComponent(sortValue(sort))}`;
  return query ? `${base}&q=${encodeURIComponent(query)}` : base;
}

const listEl = () => document.getElementById('qc-history-list');

function marksOf(conv, s) {
  const id = String(conv.id);
  return {
    active: s.conversationId != null && String(s.conversationId) === id,
    streaming: s.streamingConvIds.has(conv.id) || s.streamingConvIds.has(id),
    unread: s.unreadConvIds.has(conv.id) || s.unreadConvIds.has(id),
  };
}

export const shownEntries = (s = chatStore.get()) => (s.historyResults !== null ? s.historyResults : s.conversations);

export function drawHistory() {
  const el = listEl();
  if (!el) return;
  injectChatStyles();
  const s = chatStore.get();
  const entries = shownEntries(s);
  document.getElementById('qc-clear-all')?.classList.toggle('hidden', !s.conversations.length);
  if (!entries.length || (s.loadingHistory && !s.historyLoaded)) {
    setMarkup(el, historyEmptyMarkup({
      loading: s.loadingHistory, loaded: s.historyLoaded, error: s.historyLoadError && !s.historyLoaded, searching: s.historyResults !== null,
    }));
    return;
  }
  patchKeyed(el, entries.map((c) => ({ key: String(c.id), html: historyEntryMarkup(c, marksOf(c, s)) })));
}

// Rewrites only the icon spans of the drawn entries (the streaming and
// unread marks change often while turns run).
export function refreshHistoryIcons() {
  const el = listEl();
  if (!el) return;
  const s = chatStore.get();
  const byId = new Map(shownEntries(s).map((c) => [String(c.id), c]));
  for (const item of el.querySelectorAll('.qc-history-item[data-id]')) {
    const conv = byId.get(item.getAttribute('data-id'));
    const icon = item.querySelector('.qc-history-icon');
    if (!conv || !icon) continue;
    const html = historyIconMarkup(conv, marksOf(conv, s));
    if (icon.innerHTML !== html) icon.innerHTML = html;
  }
}

export function isDrawn(id) {
  const el = listEl();
  if (!el || id == null) return false;
  return [...el.children].some((c) => c.getAttribute('data-id') === String(id));
}

export async function loadHistory({ soft = false } = {}) {
  const s = chatStore.get();
  if (!soft && !s.historyLoaded) {
    chatStore.set({ loadingHistory: true });
    drawHistory();
  }
  try {
    const json = await request('GET', listPath(chatStore.get().historySort));
    chatStore.set({ conversations: listOf(json), historyLoaded: true, historyLoadError: false });
    if (!chatStore.get().historyQuery) chatStore.set({ historyResults: null });
    chatStore.set({ loadingHistory: false });
    drawHistory();
  } catch (e) {
    chatStore.set({ loadingHistory: false, historyLoadError: true });
    if (!soft) drawHistory();
    if (soft) throw e;
  }
}

export function retryHistory() {
  chatStore.set({ historyLoadError: false, historyLoaded: false });
  return loadHistory();
}

// ---- search: each search has a sequence number; only the latest answer is kept ----

let searchTimer = null;

export async function runSearch() {
  const s = chatStore.get();
  const query = s.historyQuery;
  if (!query) return;
  const seq = s.historySearchSeq + 1;
  chatStore.set({ historySearchSeq: seq });
  let results;
  try {
    results = listOf(await request('GET', listPath(s.historySort, query)));
  } catch {
    results = [];
  }
  const now = chatStore.get();
  if (now.historySearchSeq !== seq || !now.historyQuery) return; // a later search or a cleared field owns the list
  chatStore.set({ historyResults: results });
  drawHistory();
}

export function onSearchInput(eventOrField) {
  const field = eventOrField?.target ?? eventOrField;
  const query = String(field?.value ?? '').trim();
  clearTimeout(searchTimer);
  searchTimer = null;
  chatStore.set({ historyQuery: query });
  if (!query) {
    // Answers still on their way are for an older text.
    chatStore.set({ historyResults: null, historySearchSeq: chatStore.get().historySearchSeq + 1 });
    drawHistory();
    return;
  }
  searchTimer = setTimeout(() => {
    searchTimer = null;
    runSearch();
  }, SEARCH_DEBOUNCE_MS);
}

export function toggleHistorySearch() {
  const wrap = document.getElementById('qc-history-search-wrap');
  const field = document.getElementById('qc-history-search');
  if (!wrap) return;
  const show = wrap.classList.contains('hidden');
  wrap.classList.toggle('hidden', !show);
  if (show) {
    setTimeout(() => field?.focus(), 30);
    return;
  }
  clearTimeout(searchTimer);
  searchTimer = null;
  if (field) field.value = '';
  chatStore.set({ historyQuery: '', historyResults: null, historySearchSeq: chatStore.get().historySearchSeq + 1 });
  drawHistory();
}

// ---- refresh: single-flight ----

export function refreshHistory() {
  const running = chatStore.get().historyRefreshPromise;
  if (running) return running;
  const btn = document.getElementById('qc-history-refresh-btn');
  const busy = (on) => {
    if (!btn) return;
    btn.classList.toggle('is-refreshing', on);
    btn.disabled = on;
  };
  const run = (async () => {
    chatStore.set({ historyRefreshing: true });
    busy(true);
    try {
      await loadHistory({ soft: true });
      if (chatStore.get().historyQuery) await runSearch();
    } catch {
      /* a failed refresh keeps what is shown */
    } finally {
      busy(false);
      chatStore.set({ historyRefreshing: false, historyRefreshPromise: null });
    }
  })();
  chatStore.set({ historyRefreshPromise: run });
  return run;
}

// After a finished turn: a reload, or a redraw while a search is shown.
export function reloadHistory() {
  if (chatStore.get().historyQuery) return runSearch();
  return loadHistory({ soft: true }).catch(() => {});
}

// ---- sort ----

function sortMenuParts() {
  return { menu: document.getElementById('qc-sort-menu'), btn: document.getElementById('qc-sort-btn') };
}

export function markSortMenu() {
  const { menu } = sortMenuParts();
  const sort = chatStore.get().historySort;
  for (const opt of menu?.querySelectorAll('.qc-sort-option') || []) opt.classList.toggle('active', opt.getAttribute('data-sort') === sort);
}

export function setSortMenuOpen(open) {
  const { menu, btn } = sortMenuParts();
  if (!menu) return;
  menu.classList.toggle('hidden', !open);
  btn?.setAttribute('aria-expanded', open ? 'true' : 'false');
  if (open) markSortMenu();
}

export function toggleSortMenu(e) {
  e?.stopPropagation?.();
  const { menu } = sortMenuParts();
  setSortMenuOpen(!!menu && menu.classList.contains('hidden'));
}

export const sortMenuCloser = {
  inside: (target) => {
    const { menu, btn } = sortMenuParts();
    return !!(menu?.contains(target) || btn?.contains(target));
  },
  close: () => setSortMenuOpen(false),
  open: () => {
    const { menu } = sortMenuParts();
    return menu && !menu.classList.contains('hidden') ? menu : null;
  },
};

export async function setSort(value) {
  setSortMenuOpen(false);
  const sort = sortValue(value);
  if (sort === chatStore.get().historySort) return;
  chatStore.set({ historySort: sort });
  markSortMenu();
  if (chatStore.get().historyQuery) runSearch();
  else {
    chatStore.set({ historyResults: null });
    loadHistory({ soft: true }).catch(() => {});
  }
  try {
    await themeRequest('POST', '/app/settings/advanced', { chat_history_sort: sort });
  } catch {
    /* the sort holds for this session */
  }
}

// The sort from the advanced settings read at sign-in.
export function applyStoredSort(advanced) {
  chatStore.set({ historySort: advanced?.chat_history_sort === 'created' ? 'created' : 'updated' });
  markSortMenu();
}
