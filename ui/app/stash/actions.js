// What the stash does: loading pages of the list, adding, opening, saving,
// publishing, deleting and copying. Every failure ends in a toast with the
// service's words (or the action's own fallback) and leaves the panel as it was.
import { showToast } from '../core/toast.js';
import { openExternalUrl } from '../core/external.js';
import { errorText } from '../bridge.js';
import { stashStore } from './store.js';
import * as api from './api.js';
import {
  appendNew, firstPage, upsertItem, replaceListed, withoutItem, mergeTags, tagList, tagsOf, addTag, findItem,
  publicLink, webUrl,
} from './logic.js';
import { profileFrom } from './public-profile.js';
import { closeProjectPicker } from './project-picker.js';
import {
  stashRoot, renderList, renderContent, appendRows, renderMoreSlot, renderDetail, renderFilterBar, renderTagEditor,
  patchRow, openItem, clearDraft,
} from './view.js';

const set = (partial) => stashStore.set(partial);
const state = () => stashStore.get();
const fail = (fallback) => (error) => showToast(errorText(error) || fallback, 'error');
const itemOf = (answer) => (answer && typeof answer.item === 'object' && answer.item && answer.item.id != null ? answer.item : null);

// ---- the list --------------------------------------------------------------

// Each load from the start is a new generation: it supersedes whatever load
// is on its way (a filter chosen during a slow load wins), while "Load more"
// is dropped as long as any load runs.
let generation = 0;

export async function loadList({ more = false } = {}) {
  const s = state();
  if (more && (s.loading || !s.hasMore)) return;
  const mine = ++generation;
  set({ loading: true });
  if (more) renderMoreSlot();
  else if (s.view === 'list') renderContent();
  let added = [];
  try {
    const answer = await api.fetchList({ cursor: more ? s.cursor : null, tag: s.filterTag, projectId: s.filterProject });
    if (mine !== generation) return;
    const incoming = Array.isArray(answer?.items) ? answer.items : [];
    const items = more ? appendNew(state().items, incoming) : firstPage(incoming);
    added = more ? items.slice(state().items.length) : [];
    set({
      items,
      cursor: answer?.next_cursor ?? null,
      hasMore: answer?.has_more === true,
      publicProfilesEnabled: answer?.public_profiles_enabled === true,
      ...(Array.isArray(answer?.all_tags) ? { allTags: tagList(answer.all_tags) } : {}),
    });
    loadPublicProfile();
  } catch (error) {
    if (mine !== generation) return;
    fail('Could not load your stash.')(error);
  } finally {
    if (mine === generation) {
      set({ loading: false });
      if (state().view === 'list') {
        if (more) appendRows(added);
        else renderList();
      }
    }
  }
}

let profileAsked = false;

// Sign-out: what was loaded belonged to that session.
export function forgetLoaded() {
  generation += 1;
  profileAsked = false;
}

function loadPublicProfile() {
  if (profileAsked || !state().publicProfilesEnabled) return;
  profileAsked = true;
  api.fetchPublicProfile().then((answer) => {
    set({ publicProfile: profileFrom(answer) });
    if (state().view === 'detail') renderDetail();
  }, () => {});
}

export function setTagFilter(tag) {
  const current = state().filterTag;
  const same = current !== null && tag !== null && current.toLocaleLowerCase() === String(tag).toLocaleLowerCase();
  set({ filterTag: same || !tag ? null : tag, cursor: null });
  renderFilterBar();
  return loadList();
}

export function setProjectFilter(projectId) {
  set({ filterProject: projectId || null, cursor: null });
  renderFilterBar();
  return loadList();
}

// ---- adding ----------------------------------------------------------------

let adding = false;

export async function addComposed() {
  const root = stashRoot();
  if (!root || adding) return;
  const urlField = root.querySelector('[data-st-url]');
  const noteField = root.querySelector('[data-st-note]');
  const tagField = root.querySelector('[data-st-taginput="compose"]');
  if (tagField && tagField.value.trim()) {
    set({ composeTags: addTag(state().composeTags, tagField.value) });
    tagField.value = '';
    renderTagEditor('compose');
  }
  const url = (urlField?.value ?? '').trim();
  const note = (noteField?.value ?? '').trim();
  if (!url && !note) {
    showToast('Paste a link or write a note first.', 'error');
    return;
  }
  const button = root.querySelector('[data-st-save]');
  adding = true;
  if (button) button.disabled = true;
  try {
    const item = itemOf(await api.addItem({ url, note, tags: state().composeTags }));
    if (item) set({ items: upsertItem(state().items, item), allTags: mergeTags(state().allTags, [item]) });
    const fresh = stashRoot();
    const u = fresh?.querySelector('[data-st-url]');
    const n = fresh?.querySelector('[data-st-note]');
    if (u) u.value = '';
    if (n) n.value = '';
    clearDraft();
    set({ composeTags: [] });
    renderTagEditor('compose');
    if (state().view === 'list') renderList();
  } catch (error) {
    fail('Could not stash that.')(error);
  } finally {
    adding = false;
    const b = stashRoot()?.querySelector('[data-st-save]');
    if (b) b.disabled = false;
  }
}

// A link stashed into a project from the project's own view.
export async function stashLinkIntoProject(url, projectId) {
  const item = itemOf(await api.addItem({ url, projectId }));
  if (item) set({ items: upsertItem(state().items, item), allTags: mergeTags(state().allTags, [item]) });
  return item;
}

// ---- detail ------------------------------------------------------------------

// Copies the item's tags into the detail editor the first time it is shown.
function adoptDetailTags(item, { force = false } = {}) {
  if (!item) return;
  if (force || String(state().detailTagsFor) !== String(item.id)) {
    set({ detailTags: [...tagsOf(item)], detailTagsFor: item.id });
  }
}

// Puts a fresh copy of an item everywhere it is kept.
function takeItem(item) {
  const s = state();
  set({
    items: replaceListed(s.items, item),
    allTags: mergeTags(s.allTags, [item]),
    ...(s.openItem && String(s.openItem.id) === String(item.id) ? { openItem: item } : {}),
  });
}

export async function openDetail(id) {
  const key = String(id);
  const listed = findItem(state().items, key);
  set({ view: 'detail', openId: key, openItem: listed, detailTags: [], detailTagsFor: null, pendingDelete: null });
  closeProjectPicker();
  adoptDetailTags(listed);
  renderDetail();
  try {
    const item = itemOf(await api.fetchItem(key));
    if (!item) throw new Error('');
    if (state().view !== 'detail' || state().openId !== key) return;
    set({ openItem: item });
    takeItem(item);
    adoptDetailTags(item);
    renderDetail();
  } catch (error) {
    if (state().view !== 'detail' || state().openId !== key) return;
    if (!listed) {
      showToast('Could not open that item.', 'error');
      showList();
    }
  }
}

export function showList() {
  set({ view: 'list', openId: null, openItem: null, pendingDelete: null });
  closeProjectPicker();
  renderList();
}

export async function saveDetail() {
  const root = stashRoot();
  const item = openItem();
  if (!root || !item) return;
  const tagField = root.querySelector('[data-st-taginput="detail"]');
  if (tagField && tagField.value.trim()) {
    set({ detailTags: addTag(state().detailTags, tagField.value) });
    tagField.value = '';
    renderTagEditor('detail');
  }
  const note = root.querySelector('[data-st-noteedit]')?.value ?? '';
  const id = String(item.id);
  try {
    const saved = itemOf(await api.saveItem(id, note, state().detailTags));
    if (saved) {
      takeItem(saved);
      if (state().view === 'detail' && state().openId === id) {
        adoptDetailTags(saved, { force: true });
        renderDetail();
      }
    }
    showToast('Saved.', 'success');
  } catch (error) {
    fail('Could not save.')(error);
  }
}

export async function togglePublic(id, currentlyPublic) {
  const makePublic = !currentlyPublic;
  try {
    const item = itemOf(await api.setPublic(id, makePublic));
    if (item) {
      takeItem(item);
      if (state().view === 'detail' && state().openId === String(item.id)) {
        adoptDetailTags(item, { force: true });
        renderDetail();
      } else if (state().view === 'list') {
        patchRow(item.id);
      }
    }
    if (!makePublic) {
      showToast('Made private.', 'success');
      return;
    }
    const link = webUrl(publicLink(state().publicProfile, id));
    if (link) showToast('Now public — tap to view on your profile.', 'success', { onClick: () => openExternalUrl(link) });
    else showToast('Now public — on your profile.', 'success');
  } catch (error) {
    fail('Could not update.')(error);
  }
}

export async function removeItem(id) {
  const key = String(id);
  try {
    await api.deleteItem(key);
    set({ items: withoutItem(state().items, key), pendingDelete: null });
    showToast('Removed from your stash.', 'success');
    if (state().view === 'detail') showList();
    else renderContent();
  } catch (error) {
    fail('Could not delete that.')(error);
  }
}

export function deleteFromDetail() {
  const item = openItem();
  if (!item) return;
  if (window.confirm("Delete this stash item? This can't be undone.")) removeItem(item.id);
}

export function askInlineDelete(id) {
  const previous = state().pendingDelete;
  set({ pendingDelete: String(id) });
  if (previous !== null && previous !== String(id)) patchRow(previous);
  patchRow(id);
}

export function cancelInlineDelete() {
  const previous = state().pendingDelete;
  set({ pendingDelete: null });
  if (previous !== null) patchRow(previous);
}

export function copyAppLink() {
  const url = openItem()?.app_url;
  const clipboard = globalThis.navigator?.clipboard;
  if (!url || typeof url !== 'string' || !clipboard || typeof clipboard.writeText !== 'function') return;
  clipboard.writeText(url).then(() => showToast('Link copied.', 'success'), () => {});
}

export function openPublicLink() {
  const item = openItem();
  const link = item ? webUrl(publicLink(state().publicProfile, item.id)) : null;
  if (link) openExternalUrl(link);
}

// A fresh copy of an item after its projects changed; failures are silent.
export async function refreshItem(id) {
  try {
    const item = itemOf(await api.fetchItem(id));
    if (!item) return;
    takeItem(item);
    if (state().view === 'detail' && state().openId === String(item.id)) renderDetail();
    else if (state().view === 'list') patchRow(item.id);
  } catch {
    /* silent */
  }
}
