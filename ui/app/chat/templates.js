// Prompt templates: the composer's template menu with the public prompt
// library, saving a message as a template, editing and deleting templates.
import { escapeHtml } from '../core/text.js';
import { closestGenerated } from '../core/markup.js';
import { quickChatRequest } from '../core/proxy.js';
import { showToast } from '../core/toast.js';
import { closeModal, openGenericConfirm } from '../core/modal.js';
import { pageState } from '../core/state.js';
import { switchPanel } from '../shell/panels.js';
import { chatStore } from './store.js';
import { menuIsOpen, setMenuOpen } from './menus.js';
import { inputEl, putComposerText, readComposer } from './composer.js';
import { keepUndoText } from './improve.js';

const TEMPLATES = '/app/quick-chat/templates';
const LIBRARY = '/app/quick-chat/prompt-library';
const SEARCH_DELAY_MS = 200;

const library = { results: [], searching: false, seq: 0, timer: null };
const errorText = (e) => (typeof e === 'string' ? e : e?.message || '');

export async function loadTemplates(force = false) {
  if (chatStore.get().templatesLoaded && !force) return;
  try {
    const json = await quickChatRequest('GET', TEMPLATES);
    chatStore.set({ templates: json?.ok === true && Array.isArray(json.templates) ? json.templates : [] });
  } catch {
    /* the old list stays */
  }
  chatStore.set({ templatesLoaded: true });
}

// The menu's list for a search text (pure).
export function templateListMarkup(templates, query, lib) {
  const q = String(query || '').trim().toLowerCase();
  const item = (t, kind) => `<button type="button" class="qc-tmpl-item" data-tmpl-${kind}="${escapeHtml(t.id)}">`;
  if (!q) {
    if (!templates.length) return '<div class="qc-menu-note">No templates yet. Hover one of your messages and click the bookmark to save one.</div>';
    return templates.slice(0, 10).map((t) => `${item(t, 'own')}<i class="bi bi-bookmark"></i><span>${escapeHtml(t.name)}</span></button>`).join('');
  }
  const own = templates.filter((t) => String(t.name || '').toLowerCase().includes(q) || String(t.content || '').toLowerCase().includes(q));
  let out = '';
  if (own.length) {
    out += '<div class="qc-menu-header">Your templates</div>'
      + own.map((t) => `${item(t, 'own')}<i class="bi bi-bookmark"></i><span>${escapeHtml(t.name)}</span></button>`).join('');
  }
  out += '<div class="qc-menu-header">Prompt Library</div>';
  if (lib.searching) out += '<div class="qc-menu-note">Searching…</div>';
  else if (!lib.results.length) out += '<div class="qc-menu-note">No library prompts match.</div>';
  else {
    out += lib.results.map((p) => `${item(p, 'library')}<i class="bi bi-stars"></i><span class="qc-tmpl-text"><span>${escapeHtml(p.name)}</span>`
      + `${p.description ? `<span class="qc-tmpl-desc">${escapeHtml(p.description)}</span>` : ''}</span></button>`).join('');
  }
  return out;
}

const searchText = () => document.getElementById('qc-tmpl-search')?.value || '';

function drawTemplateList() {
  const list = document.getElementById('qc-tmpl-list');
  if (list) list.innerHTML = templateListMarkup(chatStore.get().templates, searchText(), library);
}

export async function quickChatToggleTemplateMenu() {
  if (menuIsOpen('template')) {
    setMenuOpen('template', false);
    return;
  }
  setMenuOpen('template', true);
  const search = document.getElementById('qc-tmpl-search');
  if (search) search.value = '';
  clearTimeout(library.timer);
  library.results = [];
  library.searching = false;
  library.seq += 1;
  setTimeout(() => document.getElementById('qc-tmpl-search')?.focus(), 30);
  if (!chatStore.get().templatesLoaded) {
    const list = document.getElementById('qc-tmpl-list');
    if (list) list.innerHTML = '<div class="qc-menu-note">Loading…</div>';
    await loadTemplates();
    if (!menuIsOpen('template')) return;
  }
  drawTemplateList();
}

// Searches the library 200 ms after the last keystroke; only the latest
// search's answer is kept.
export function quickChatFilterTemplates(value) {
  const text = String(value ?? searchText()).trim();
  clearTimeout(library.timer);
  const seq = ++library.seq;
  if (!text) {
    library.results = [];
    library.searching = false;
  } else {
    library.searching = true;
    library.timer = setTimeout(async () => {
      let results = [];
      try {
        const json = await quickChatRequest('GET', `${LIBRARY}?q=${encodeURIComponent(text)}`);
        results = json?.ok === true && Array.isArray(json.prompts) ? json.prompts : [];
      } catch {
        results = [];
      }
      if (seq !== library.seq) return;
      library.results = results;
      library.searching = false;
      if (menuIsOpen('template')) drawTemplateList();
    }, SEARCH_DELAY_MS);
  }
  drawTemplateList();
}

// Puts a chosen text into the composer; what was there becomes the undo.
function insertText(text, toast) {
  const before = readComposer().text;
  if (before.trim()) keepUndoText(before);
  putComposerText(String(text ?? ''), []);
  showToast(toast, 'success');
}

// The template menu's items, by the id they carry: one of the user's own
// templates or a prompt from the public library.
export function onTemplateItemClick(e) {
  const own = closestGenerated(e.target, '[data-tmpl-own]');
  if (own) {
    quickChatRecallTemplate(own.getAttribute('data-tmpl-own'));
    return true;
  }
  const shared = closestGenerated(e.target, '[data-tmpl-library]');
  if (!shared) return false;
  quickChatRecallPublicPrompt(shared.getAttribute('data-tmpl-library'));
  return true;
}

export function quickChatRecallTemplate(id) {
  const t = chatStore.get().templates.find((x) => String(x.id) === String(id));
  if (!t) return;
  setMenuOpen('template', false);
  insertText(t.content, 'Template inserted');
}

export function quickChatRecallPublicPrompt(id) {
  const p = library.results.find((x) => String(x.id) === String(id));
  if (!p) return;
  setMenuOpen('template', false);
  insertText(p.prompt, 'Prompt inserted');
}

export async function quickChatInsertPrompt(id) {
  try {
    const json = await quickChatRequest('GET', `${LIBRARY}/${encodeURIComponent(id)}`);
    if (json?.ok !== true || !json.prompt) return;
    if (pageState.panel !== 'quickChat') await switchPanel('quickChat');
    if (inputEl()) insertText(json.prompt.prompt, 'Prompt inserted');
  } catch {
    /* nothing to insert */
  }
}

// ---- the template dialog ----

const field = (id) => document.getElementById(id);

function openTemplateDialog(title, button, name, content, editingId) {
  chatStore.set({ templateEditingId: editingId });
  field('qc-tmpl-modal-title').textContent = title;
  field('qc-tmpl-save-btn-modal').textContent = button;
  field('qc-tmpl-save-btn-modal').disabled = false;
  field('qc-tmpl-name').value = name;
  field('qc-tmpl-content').value = content;
  field('modal-qc-template').classList.remove('hidden');
  setTimeout(() => {
    field('qc-tmpl-name')?.focus();
    field('qc-tmpl-name')?.select();
  }, 40);
}

export function quickChatSaveAsTemplate(index) {
  const msg = chatStore.get().messages[index];
  if (!msg) return;
  const text = String(msg.content || '');
  const name = Array.from(text.split('\n')[0].trim()).slice(0, 48).join('');
  openTemplateDialog('Save as template', 'Save', name, text, null);
}

export function quickChatOpenTemplateEdit(id) {
  const t = chatStore.get().templates.find((x) => String(x.id) === String(id));
  if (t) openTemplateDialog('Edit template', 'Save changes', t.name || '', t.content || '', t.id);
}

export async function quickChatSaveTemplate() {
  const name = field('qc-tmpl-name').value.trim();
  const content = field('qc-tmpl-content').value.trim();
  if (!name) {
    showToast('Give your template a name.', 'info');
    field('qc-tmpl-name').focus();
    return;
  }
  if (!content) {
    showToast('Template content can’t be empty.', 'info');
    field('qc-tmpl-content').focus();
    return;
  }
  const btn = field('qc-tmpl-save-btn-modal');
  btn.disabled = true;
  const editing = chatStore.get().templateEditingId;
  try {
    // An edit is a PATCH: the native pass-through for chat paths admits no PUT.
    if (editing) await quickChatRequest('PATCH', `${TEMPLATES}/${encodeURIComponent(editing)}`, { name, content });
    else await quickChatRequest('POST', TEMPLATES, { name, content });
    closeModal('modal-qc-template');
    chatStore.set({ templateEditingId: null });
    showToast(editing ? 'Template updated' : 'Template saved', 'success');
    await loadTemplates(true);
    if (!field('modal-qc-templates-manage')?.classList.contains('hidden')) drawManageList();
  } catch (e) {
    showToast(errorText(e) || 'Could not save the template', 'error');
  } finally {
    btn.disabled = false;
  }
}

// ---- the manage dialog ----

function drawManageList() {
  const list = field('qc-tmpl-manage-list');
  if (!list) return;
  const { templates } = chatStore.get();
  if (!templates.length) {
    list.innerHTML = '<div class="qc-menu-note">You haven’t saved any templates yet.<br>Hover one of your messages and click the bookmark icon to save one.</div>';
    return;
  }
  list.innerHTML = templates.map((t) => `<div class="qc-tmpl-row"><div class="qc-tmpl-row-text"><div class="qc-tmpl-row-name">${escapeHtml(t.name)}</div>`
    + `<div class="qc-tmpl-row-preview">${escapeHtml(String(t.content || '').replace(/\s+/g, ' '))}</div></div>`
    + `<button type="button" class="btn-icon-action" title="Edit" aria-label="Edit template" data-id="${escapeHtml(t.id)}" onclick="quickChatOpenTemplateEdit(this.dataset.id)"><i class="bi bi-pencil"></i></button>`
    + `<button type="button" class="btn-icon-action" title="Delete" aria-label="Delete template" data-id="${escapeHtml(t.id)}" onclick="quickChatConfirmDeleteTemplate(this.dataset.id)"><i class="bi bi-trash"></i></button></div>`).join('');
}

export async function quickChatOpenTemplateManage() {
  setMenuOpen('template', false);
  field('modal-qc-templates-manage')?.classList.remove('hidden');
  const list = field('qc-tmpl-manage-list');
  if (list) list.innerHTML = '<div class="qc-menu-note">Loading…</div>';
  await loadTemplates(true);
  drawManageList();
}

export function quickChatConfirmDeleteTemplate(id) {
  const t = chatStore.get().templates.find((x) => String(x.id) === String(id));
  if (!t) return;
  openGenericConfirm('Delete template?', `Delete "${t.name}"? This can’t be undone.`, async () => {
    try {
      await quickChatRequest('DELETE', `${TEMPLATES}/${encodeURIComponent(t.id)}`);
      showToast('Template deleted', 'success');
      await loadTemplates(true);
      drawManageList();
    } catch (e) {
      showToast(errorText(e) || 'Could not delete the template', 'error');
    }
  });
}
