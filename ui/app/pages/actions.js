// The open page's actions: share, global, delete, project, AI improvement,
// and unsharing every page.
import { callHandler } from '../core/registry.js';
import { copyToClipboard } from '../core/clipboard.js';
import { openExternalUrl } from '../core/external.js';
import { openGenericConfirm } from '../core/modal.js';
import { showToast } from '../core/toast.js';
import * as api from './api.js';
import { autosave, captureFields, flushSave, reloadList, render, renderEditorPane, stopDictation } from './panel.js';
import { deleteBlockedReason, globalTooLong } from './rules.js';
import { editorRuntime, pageStore, patchCurrent } from './store.js';

const rt = editorRuntime;
const errText = (e) => (e && typeof e.message === 'string' ? e.message : String(e ?? ''));
const current = () => pageStore.get().current;

export async function toggleShare() {
  const page = current();
  if (!page) return;
  await flushSave();
  try {
    if (page.is_public) {
      await api.unsharePage(page.id);
      if (current()?.id === page.id) patchCurrent({ is_public: false, share_url: null });
    } else {
      const answer = await api.sharePage(page.id);
      if (current()?.id === page.id) patchCurrent({ is_public: true, share_url: answer.share_url ?? null });
    }
  } catch (e) {
    showToast(`Could not update sharing. ${errText(e)}`, 'error');
    return;
  }
  syncListEntry();
  render();
}

function syncListEntry() {
  const page = current();
  if (!page) return;
  pageStore.set({
    pages: pageStore.get().pages.map((p) => (p.id === page.id ? { ...p, is_public: page.is_public, is_global: page.is_global } : p)),
  });
}

export function openShareUrl() {
  const url = current()?.share_url;
  if (url) openExternalUrl(url);
}

export async function copyShareUrl() {
  const url = current()?.share_url;
  if (url && (await copyToClipboard(url))) showToast('Link copied', 'success');
}

export async function toggleGlobal() {
  const page = current();
  if (!page) return;
  await flushSave();
  if (page.is_global) {
    try {
      await api.unsetGlobal(page.id);
    } catch (e) {
      showToast(`Could not unset global. ${errText(e)}`, 'error');
      return;
    }
    if (current()?.id === page.id) patchCurrent({ is_global: false });
    syncListEntry();
    render();
    return;
  }
  const tooLong = globalTooLong(current()?.content);
  if (tooLong) {
    showToast(tooLong, 'error');
    return;
  }
  openGenericConfirm('Make global page', 'The global page is injected into every agent prompt as high-priority context. Only one page can be global at a time — setting this will replace any current global page. Continue?', async () => {
    try {
      await api.makeGlobal(page.id);
    } catch (e) {
      showToast(`Could not set global. ${errText(e)}`, 'error');
      return;
    }
    // Only one page is global: the others lose the mark in the list.
    pageStore.set({ pages: pageStore.get().pages.map((p) => ({ ...p, is_global: p.id === page.id })) });
    if (current()?.id === page.id) patchCurrent({ is_global: true });
    render();
  });
}

export function deleteOpen() {
  const page = current();
  if (!page || deleteBlockedReason(page)) return;
  openGenericConfirm('Delete page', `Delete “${page.title || 'this page'}”? This cannot be undone.`, async () => {
    try {
      await api.deletePage(page.id);
    } catch (e) {
      showToast(`Could not delete page. ${errText(e)}`, 'error');
      return;
    }
    if (current()?.id === page.id) {
      stopDictation();
      autosave.reset();
      pageStore.set({ current: null, saveState: 'saved', pages: pageStore.get().pages.filter((p) => p.id !== page.id) });
    }
    render();
    reloadList();
  });
}

export function unshareAll() {
  openGenericConfirm('Unshare all pages', 'Revoke every public page link? Existing links will stop working.', async () => {
    try {
      await api.unshareAll();
    } catch (e) {
      showToast(`Could not unshare pages. ${errText(e)}`, 'error');
      return;
    }
    showToast('All pages unshared', 'success');
    if (current()) patchCurrent({ is_public: false, share_url: null });
    render();
    reloadList();
  });
}

export function openProjectPicker(event) {
  const page = current();
  if (!page) return;
  callHandler('projectsAssignPicker', event, 'page', String(page.id), page.project?.id ?? null, (project) => {
    if (current()?.id !== page.id) return;
    captureFields();
    patchCurrent({ project: project ?? null });
    renderEditorPane();
  });
}

// ---- improve with AI ----

function setContent(text) {
  patchCurrent({ content: text });
  const area = document.getElementById('pg-content');
  if (area) area.value = text;
  renderEditorPane(); // the rich editor is mounted again with the new text
  autosave.edit();
}

function showUndo() {
  const btn = document.getElementById('pg-content-undo');
  if (!btn) return;
  btn.classList.remove('hidden');
  btn.style.opacity = '0';
  requestAnimationFrame(() => { btn.style.opacity = '1'; });
}

export async function improveContent() {
  const page = captureFields();
  if (!page) return;
  const text = page.content ?? '';
  if (!text.trim()) {
    showToast('Write something first.', 'info');
    return;
  }
  const btn = document.getElementById('pg-content-improve');
  if (btn?.classList.contains('is-loading')) return;
  rt.undoContent = null;
  btn?.classList.add('is-loading');
  try {
    const title = String(document.getElementById('pg-title')?.value ?? '').trim();
    const improved = await api.improveContent(text, title);
    if (improved !== null && improved !== text && current()?.id === page.id) {
      setContent(improved);
      rt.undoContent = text;
      showUndo();
    }
  } catch (e) {
    showToast(errText(e) || 'Could not improve the page', 'error');
  } finally {
    document.getElementById('pg-content-improve')?.classList.remove('is-loading');
  }
}

export function undoImproveContent() {
  if (rt.undoContent === null || !current()) return;
  const previous = rt.undoContent;
  rt.undoContent = null;
  setContent(previous);
}
