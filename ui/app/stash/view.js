// Writes the stash's regions into its root. The list view has three regions
// (rail, filter bar, feed) that render on their own; rows are patched one by
// one where only one item changed, and "Load more" appends only new rows.
import { readSetting } from '../core/storage.js';
import { stashStore } from './store.js';
import {
  listViewMarkup, filterBarMarkup, contentMarkup, itemMarkup, itemsMarkup, moreMarkup,
} from './list-view.js';
import { detailMarkup } from './detail-view.js';
import { tagEditorMarkup } from './tag-editor.js';
import { findItem } from './logic.js';

export const INTRO_KEY = 'cvn_stash_intro_dismissed';

export const stashRoot = () => document.getElementById('st-root');
const part = (name) => stashRoot()?.querySelector(`[data-st-${name}]`) ?? null;

const introShown = () => readSetting(INTRO_KEY) !== '1';

// The item the detail view shows: the listed copy, else the one fetched.
export function openItem() {
  const s = stashStore.get();
  if (s.openId === null) return null;
  return findItem(s.items, s.openId) ?? (s.openItem && String(s.openItem.id) === String(s.openId) ? s.openItem : null);
}

// What is typed into the compose card outlives the list view (opening an
// item and coming back, or another panel in between).
const draft = { url: '', note: '' };

export function keepDraft() {
  const root = stashRoot();
  const url = root?.querySelector('[data-st-url]');
  const note = root?.querySelector('[data-st-note]');
  if (url) draft.url = url.value;
  if (note) draft.note = note.value;
}

export function clearDraft() {
  draft.url = '';
  draft.note = '';
}

export function renderListView() {
  const root = stashRoot();
  if (!root) return;
  keepDraft();
  root.innerHTML = listViewMarkup(stashStore.get(), { introShown: introShown(), now: Date.now() });
  root.querySelector('[data-st-url]').value = draft.url;
  root.querySelector('[data-st-note]').value = draft.note;
}

export function renderFilterBar() {
  const el = part('filterbar');
  if (el) el.innerHTML = filterBarMarkup(stashStore.get());
}

// The feed: rewritten when the list changed as a whole (a new filter, a
// first page, an add or delete).
export function renderContent() {
  const el = part('content');
  if (!el) return;
  const s = stashStore.get();
  el.classList.toggle('st-busy', s.loading);
  el.innerHTML = contentMarkup(s, Date.now());
}

// Everything the list view shows that depends on the list: the filter bar
// and the feed. The rail (what the user is composing) is left alone.
export function renderList() {
  if (!part('content')) {
    renderListView();
    return;
  }
  renderFilterBar();
  renderContent();
}

// Rewrites one row in place.
export function patchRow(id) {
  const root = stashRoot();
  const s = stashStore.get();
  const item = findItem(s.items, id);
  const row = root?.querySelector(`[data-st-row="${CSS.escape(String(id))}"]`);
  if (!item || !row) {
    renderContent();
    return;
  }
  row.outerHTML = itemMarkup(item, { ...s, now: Date.now() });
}

// Adds rows for items appended at the end, and refreshes the "Load more" slot.
export function appendRows(newItems) {
  const list = part('items');
  const slot = part('moreslot');
  if (!list || !slot) {
    renderContent();
    return;
  }
  const s = stashStore.get();
  if (newItems.length) list.insertAdjacentHTML('beforeend', itemsMarkup(newItems, { ...s, now: Date.now() }));
  slot.innerHTML = moreMarkup(s);
  part('content')?.classList.toggle('st-busy', s.loading);
}

export function renderMoreSlot() {
  const slot = part('moreslot');
  if (slot) slot.innerHTML = moreMarkup(stashStore.get());
  part('content')?.classList.toggle('st-busy', stashStore.get().loading);
}

export function renderDetail() {
  const root = stashRoot();
  if (!root) return;
  keepDraft();
  const item = openItem();
  if (!item) {
    root.innerHTML = '<div class="st-detail"><button type="button" class="st-back" data-st-back><i class="bi bi-arrow-left"></i> All stashed</button><div class="st-empty">Loading…</div></div>';
    return;
  }
  root.innerHTML = detailMarkup(item, { ...stashStore.get(), now: Date.now() });
}

// The view the store says is shown.
export function renderView() {
  if (stashStore.get().view === 'detail') renderDetail();
  else renderListView();
}

// Only the one tag editor, keeping the focus in its input.
export function renderTagEditor(zone) {
  const host = stashRoot()?.querySelector(`[data-st-taghost="${zone}"]`);
  if (!host) return;
  const s = stashStore.get();
  const hadFocus = document.activeElement?.getAttribute?.('data-st-taginput') === zone;
  host.innerHTML = tagEditorMarkup(zone, zone === 'compose' ? s.composeTags : s.detailTags);
  if (hadFocus) host.querySelector('[data-st-taginput]')?.focus();
}
