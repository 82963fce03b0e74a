// The panel's controller: rendering, the list load, opening, creating,
// closing and the edits of the open page with their autosave.
import { pageState } from '../core/state.js';
import { showToast } from '../core/toast.js';
import { openExternalUrl } from '../core/external.js';
import { forgetMarkup } from '../core/keyed-list.js';
import * as api from './api.js';
import { createAutosave } from './autosave.js';
import { editorPaneMarkup, saveStateMarkup } from './editor-view.js';
import { fillProjectFilter, listPaneMarkup, markSortMenu, renderList } from './list.js';
import { destroyEditor, mountRichEditor, takeEditorText } from './rich-editor.js';
import { blobAddresses, mergeSaved, slugDirtyAfterInput, slugify, sortKey } from './rules.js';
import { renderShortcutsCard } from './shortcuts.js';
import { editorRuntime, pageStore, patchCurrent } from './store.js';
import { applyFocusChrome } from './focus.js';
import { injectPagesStyles } from './style.js';

const rt = editorRuntime;
const errText = (e) => (e && typeof e.message === 'string' ? e.message : String(e ?? ''));
const panelShown = () => pageState.panel === 'pages' && Boolean(document.getElementById('pg-root'));

export const PANEL_MARKUP = '<div id="pg-root" class="pg-root pg-two-pane"><div id="pg-listpane" class="pg-listpane"></div><div id="pg-editorpane" class="pg-editorpane"></div></div><div id="pages-shortcuts-host"></div>';

// ---- render ----

function setRootClasses() {
  const root = document.getElementById('pg-root');
  if (!root) return;
  const { current, focus, listCollapsed } = pageStore.get();
  root.classList.toggle('pg-focus', Boolean(current && focus));
  root.classList.toggle('pg-list-collapsed', Boolean(current && listCollapsed));
}

// A link in the rich editor is for editing on a plain click, and opens
// outside with Ctrl (or Cmd) held; the web view never follows it. The pane
// sees the click before the page-wide link handler does.
const wiredPanes = new WeakSet();
function onEditorLinkClick(e) {
  const link = e.target?.closest?.('#pg-crepe-mount a[href]');
  if (!link) return;
  e.preventDefault();
  e.stopPropagation();
  if (e.ctrlKey || e.metaKey) openExternalUrl(link.getAttribute('href'));
}

export function renderEditorPane() {
  const pane = document.getElementById('pg-editorpane');
  if (!pane) return;
  if (!wiredPanes.has(pane)) {
    wiredPanes.add(pane);
    pane.addEventListener('click', onEditorLinkClick);
  }
  takeEditorText();
  destroyEditor();
  pane.innerHTML = editorPaneMarkup();
  const { current, preview } = pageStore.get();
  if (current && !preview && !rt.rawMode && !rt.richEditorFailed) {
    mountRichEditor({ onEdit: onRichEdit, onFailed: onRichFailed });
  }
}

export function render() {
  if (!panelShown()) return;
  injectPagesStyles();
  const listPane = document.getElementById('pg-listpane');
  if (listPane && !listPane.querySelector('#pg-list')) {
    listPane.innerHTML = listPaneMarkup();
    forgetMarkup(document.getElementById('pg-list'));
  }
  setRootClasses();
  renderList();
  renderEditorPane();
  fillProjectFilter();
  markSortMenu();
}

function showSaveState(state) {
  pageStore.set({ saveState: state });
  const el = document.getElementById('pg-savestate');
  if (el) el.outerHTML = saveStateMarkup(state);
}

// ---- autosave ----

// Reads the open page's fields from the editor and the inputs into it.
export function captureFields() {
  const page = pageStore.get().current;
  if (!page) return null;
  const fields = {};
  if (rt.crepe && !rt.rawMode) {
    takeEditorText();
  } else {
    const area = document.getElementById('pg-content');
    if (area) fields.content = area.value;
  }
  const title = document.getElementById('pg-title');
  if (title) fields.title = title.value;
  const slug = document.getElementById('pg-slug');
  if (slug) fields.slug = slug.value;
  return patchCurrent(fields);
}

// An image the editor still holds only as a blob: address becomes a data
// address before the text leaves the page.
async function withoutBlobImages(markdown) {
  let text = markdown;
  for (const address of blobAddresses(markdown)) {
    try {
      const blob = await (await fetch(address)).blob();
      const data = await new Promise((resolve, reject) => {
        const reader = new FileReader();
        reader.onload = () => resolve(String(reader.result));
        reader.onerror = () => reject(reader.error);
        reader.readAsDataURL(blob);
      });
      text = text.split(address).join(data);
    } catch {
      // Gone already: leave no dead address behind.
      text = text.split(address).join('');
    }
  }
  return text;
}

async function saveNow() {
  const page = captureFields();
  if (!page || page.id === undefined || page.id === null) return;
  const id = page.id;
  let content = page.content ?? '';
  if (content.includes('blob:')) {
    content = await withoutBlobImages(content);
    if (pageStore.get().current?.id === id && pageStore.get().current.content === page.content) patchCurrent({ content });
  }
  const saved = await api.savePage(id, { title: page.title ?? '', content, slug: page.slug ?? '' });
  const picked = {};
  for (const key of ['slug', 'is_public', 'is_global', 'share_url', 'content_size']) {
    if (saved[key] !== undefined) picked[key] = saved[key];
  }
  if (pageStore.get().current?.id === id) {
    patchCurrent(picked);
    const slugInput = document.getElementById('pg-slug');
    if (slugInput && saved.slug !== undefined && document.activeElement !== slugInput && slugInput.value !== saved.slug) {
      slugInput.value = saved.slug ?? '';
    }
  }
  const entrySource = { title: page.title ?? '', ...picked, updated_at: saved.updated_at };
  pageStore.set({ pages: pageStore.get().pages.map((p) => (p.id === id ? mergeSaved(p, entrySource) : p)) });
  renderList();
}

export const autosave = createAutosave({ save: saveNow, onState: showSaveState });

const scheduleSave = () => autosave.edit();

// Saves what is pending before the open page goes away. False (and the
// user told) when the edits could not be saved: the page then stays open.
export async function flushBeforeLeaving() {
  if (!pageStore.get().current) return true;
  captureFields();
  if (!autosave.hasUnsaved && autosave.state !== 'saving') return true;
  const ok = await autosave.flush();
  if (!ok) {
    const title = pageStore.get().current?.title || 'this page';
    showToast(`Could not save “${title}”. Your edits are kept here; try again in a moment.`, 'error', { durationMs: 6000 });
  }
  return ok;
}

function onRichEdit(markdown) {
  rt.undoContent = null;
  patchCurrent({ content: markdown });
  const area = document.getElementById('pg-content');
  if (area) area.value = markdown;
  hideUndo();
  scheduleSave();
}

function onRichFailed(e) {
  console.error('[Pages] Crepe failed to mount; using raw markdown editor.', e);
  rt.richEditorFailed = true;
  rt.rawMode = true;
  render();
}

function hideUndo() {
  document.getElementById('pg-content-undo')?.classList.add('hidden');
}

// ---- list ----

export async function boot() {
  injectPagesStyles();
  if (!rt.sortLoaded) {
    rt.sortLoaded = true;
    try {
      pageStore.set({ sort: sortKey(await api.readStoredSort()) });
    } catch {
      /* the default stays */
    }
  }
  pageStore.set({ loading: true });
  renderShortcutsCard();
  if (panelShown()) {
    if (!document.getElementById('pg-list')) render();
    else renderList();
  }
  await reloadList();
}

// Loads the list; an answer older than the newest request is dropped, so
// out-of-order search answers never show a stale list.
export async function reloadList() {
  const ticket = ++rt.listRequest;
  const { search, projectFilter, sort } = pageStore.get();
  pageStore.set({ loading: true });
  try {
    const { pages, total } = await api.listPages({ search, projectFilter, sort });
    if (ticket !== rt.listRequest) return;
    pageStore.set({ pages, total });
  } catch (e) {
    if (ticket !== rt.listRequest) return;
    pageStore.set({ pages: [], total: 0 });
    showToast(`Could not load pages. ${errText(e)}`, 'error');
  }
  pageStore.set({ loading: false });
  if (pageState.panel !== 'pages') return;
  if (pageStore.get().projectsForFilter === null) {
    pageStore.set({ projectsForFilter: await api.projectsForFilter() });
  }
  if (!document.getElementById('pg-editorpane')?.childElementCount) render();
  else {
    renderList();
    fillProjectFilter();
    markSortMenu();
  }
}

export function onSearchInput(input) {
  pageStore.set({ search: String(input?.value ?? '') });
  const { searchTimer } = pageStore.get();
  if (searchTimer) clearTimeout(searchTimer);
  pageStore.set({ searchTimer: setTimeout(() => { pageStore.set({ searchTimer: null }); reloadList(); }, 250) });
}

export function onProjectFilter(select) {
  pageStore.set({ projectFilter: String(select?.value ?? '') });
  reloadList();
}

// ---- open, new, close ----

function resetForPage() {
  stopDictation();
  rt.undoContent = null;
  autosave.reset();
}

export async function open(id, options = {}) {
  if (!(await flushBeforeLeaving())) return;
  let page;
  try {
    page = await api.openPage(id);
  } catch (e) {
    showToast(`Could not open page. ${errText(e)}`, 'error');
    return;
  }
  // Edits typed while the page was on its way are saved to their own page.
  if (!(await flushBeforeLeaving())) return;
  takeEditorText();
  destroyEditor();
  resetForPage();
  pageStore.set({
    current: page, slugDirty: true, preview: false, focus: false, saveState: 'saved',
    listCollapsed: options?.collapseList === true ? true : pageStore.get().listCollapsed,
  });
  render();
}

export async function create(title) {
  const name = typeof title === 'string' && title.trim() ? title.trim() : 'Untitled';
  if (!(await flushBeforeLeaving())) return;
  let page;
  try {
    page = await api.createPage(name);
  } catch (e) {
    showToast(`Could not create page. ${errText(e)}`, 'error');
    return;
  }
  if (!(await flushBeforeLeaving())) return;
  takeEditorText();
  destroyEditor();
  resetForPage();
  rt.rawMode = rt.richEditorFailed;
  const entry = { ...page, content_size: 0 };
  const { pages, total } = pageStore.get();
  // The footer counts the service's total: one more page is one more there too.
  const added = !pages.some((p) => p.id === page.id);
  pageStore.set({
    current: page, slugDirty: false, preview: false, focus: false, saveState: 'saved',
    pages: [entry, ...pages.filter((p) => p.id !== page.id)],
    total: added && Number(total) > 0 ? Number(total) + 1 : total,
  });
  applyFocusChrome(false);
  render();
  const input = document.getElementById('pg-title');
  input?.focus();
  input?.select();
}

export async function back() {
  stopDictation();
  rt.undoContent = null;
  if (!(await flushBeforeLeaving())) return;
  takeEditorText();
  destroyEditor();
  autosave.reset();
  const wasFocus = pageStore.get().focus;
  pageStore.set({ current: null, focus: false, preview: false, saveState: 'saved' });
  if (wasFocus) applyFocusChrome(false);
  render();
}

// ---- edits ----

export function onTitleInput(input) {
  const page = pageStore.get().current;
  if (!page) return;
  const title = String(input?.value ?? '');
  const fields = { title };
  if (!pageStore.get().slugDirty) {
    fields.slug = slugify(title);
    const slug = document.getElementById('pg-slug');
    if (slug && document.activeElement !== slug) slug.value = fields.slug;
  }
  patchCurrent(fields);
  scheduleSave();
}

export function onSlugInput(input) {
  if (!pageStore.get().current) return;
  const value = String(input?.value ?? '');
  pageStore.set({ slugDirty: slugDirtyAfterInput(value) });
  patchCurrent({ slug: value });
  scheduleSave();
}

export function onContentInput(area) {
  if (!pageStore.get().current) return;
  rt.undoContent = null;
  hideUndo();
  patchCurrent({ content: String(area?.value ?? '') });
  scheduleSave();
}

export function flushSave() {
  captureFields();
  return autosave.flush();
}

export function toggleRawMode() {
  if (rt.richEditorFailed) return;
  captureFields();
  rt.rawMode = !rt.rawMode;
  renderEditorPane();
}

export function togglePreview() {
  stopDictation();
  rt.undoContent = null;
  captureFields();
  pageStore.set({ preview: !pageStore.get().preview });
  renderEditorPane();
}

export function toggleListPane() {
  pageStore.set({ listCollapsed: !pageStore.get().listCollapsed });
  setRootClasses();
  const toggle = document.querySelector('.pg-list-toggle');
  if (toggle) {
    const tip = pageStore.get().listCollapsed ? 'Show page list' : 'Hide page list';
    toggle.title = tip;
    toggle.setAttribute('aria-label', tip);
  }
}

export function toggleFocus() {
  if (!pageStore.get().current) return;
  captureFields();
  const focus = !pageStore.get().focus;
  pageStore.set({ focus });
  applyFocusChrome(focus);
  setRootClasses();
  const btn = document.querySelector('.pg-focus-btn');
  if (btn) {
    btn.title = focus ? 'Exit focus mode' : 'Focus mode';
    btn.innerHTML = `<i class="bi ${focus ? 'bi-fullscreen-exit' : 'bi-arrows-fullscreen'}"></i><span>${focus ? 'Exit focus' : 'Focus'}</span>`;
  }
}

export const inFocusMode = () => Boolean(pageStore.get().current && pageStore.get().focus);
export function exitFocusMode() {
  if (inFocusMode()) toggleFocus();
}

// ---- dictation hook (dictation.js owns it) ----

let stopDictationHook = () => {};
export function setStopDictation(fn) {
  stopDictationHook = fn;
}
export function stopDictation() {
  stopDictationHook();
}

// Leaving the panel: the page, filter, search and sort stay; the editor
// goes with the markup, its text kept in the page.
export function leave() {
  stopDictation();
  takeEditorText();
  destroyEditor();
  if (autosave.hasUnsaved) autosave.flush();
  if (pageStore.get().focus) {
    pageStore.set({ focus: false });
    applyFocusChrome(false);
  }
  const { searchTimer } = pageStore.get();
  if (searchTimer) clearTimeout(searchTimer);
  pageStore.set({ searchTimer: null });
}

