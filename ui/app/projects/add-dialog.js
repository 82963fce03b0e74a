// Adding existing items to a project: the kind's own list, without what is
// already in the project, filtered by a search; for the stash also a field
// that stashes a new link straight into the project.
import { escapeHtml } from '../core/text.js';
import { showToast } from '../core/toast.js';
import { errorText } from '../bridge.js';
import { callHandler } from '../core/registry.js';
import * as api from './api.js';
import { kindByKey, candidates, candidateLabel, candidateNote, sectionItem, withSectionItem } from './logic.js';
import { openDialogFrame, closeProjectDialog } from './dialog-frame.js';
import { updateSection } from './panel.js';

function markAdded(type, src, project) {
  if (type === 'stash') {
    const projects = Array.isArray(src.projects) ? src.projects : [];
    src.projects = [...projects, { id: project.id, name: project.name }];
  } else {
    src.project = { id: project.id, name: project.name };
  }
}

export function openAddDialog(current, key) {
  const kind = kindByKey(key);
  if (!current || !kind) return;
  const project = current.project;
  const stashField = kind.type === 'stash'
    ? '<div class="prj-add-link"><input type="url" class="prj-input" data-stash-link placeholder="Paste a link to stash into this project"><button type="button" class="btn-primary" data-stash-go>Stash</button></div>'
    : '';
  const overlay = openDialogFrame(`<div class="quick-overlay-header"><span class="quick-overlay-title">Add ${kind.label}</span><button class="quick-overlay-close" type="button" data-close title="Close">✕</button></div>
    <div class="quick-overlay-body">${stashField}
      <input type="text" class="prj-input" data-add-search placeholder="Search ${kind.label.toLowerCase()}…" autocomplete="off">
      <div class="prj-add-list" data-add-list><div class="prj-loading">Loading…</div></div>
      <div class="bf-modal-actions"><button type="button" class="btn-primary" data-close>Done</button></div>
    </div>`);
  const list = overlay.querySelector('[data-add-list]');
  const search = overlay.querySelector('[data-add-search]');
  let source = null; // the kind's items once loaded
  let shown = [];

  function render() {
    if (!source) return;
    shown = candidates(kind.type, source, project.id, search.value);
    list.innerHTML = shown.length
      ? shown.map((src, i) => {
        const note = candidateNote(kind.type, src);
        return `<button type="button" class="prj-add-row" data-add-index="${i}"><i class="bi bi-plus-lg"></i><span class="prj-add-label">${escapeHtml(candidateLabel(kind.type, src))}</span>${note ? `<span class="prj-add-note">${escapeHtml(note)}</span>` : ''}</button>`;
      }).join('')
      : '<div class="prj-nothing">Nothing to add.</div>';
  }

  async function add(row) {
    const src = shown[Number(row.getAttribute('data-add-index'))];
    if (!src || row.classList.contains('busy')) return;
    row.classList.add('busy');
    try {
      if (kind.type === 'stash') await api.stashIn(project.id, src.id);
      else await api.assignItem(kind.type, src.id, project.id);
    } catch (error) {
      row.classList.remove('busy');
      showToast(errorText(error) || 'Could not add that.', 'error');
      return;
    }
    markAdded(kind.type, src, project);
    updateSection(project.id, key, (s) => withSectionItem(s, sectionItem(kind.type, src)));
    render();
  }

  async function stashLink() {
    const field = overlay.querySelector('[data-stash-link]');
    const url = field.value.trim();
    if (!url) return;
    try {
      const item = await callHandler('stashLinkIntoProject', url, project.id);
      if (item) updateSection(project.id, key, (s) => withSectionItem(s, sectionItem('stash', item)));
      field.value = '';
    } catch (error) {
      showToast(errorText(error) || 'Could not stash that.', 'error');
    }
  }

  overlay.addEventListener('click', (e) => {
    const t = e.target;
    if (t.closest('[data-close]')) closeProjectDialog();
    else if (t.closest('[data-stash-go]')) stashLink();
    else {
      const row = t.closest('[data-add-index]');
      if (row) add(row);
    }
  });
  overlay.addEventListener('keydown', (e) => {
    if (e.key === 'Enter' && e.target.matches?.('[data-stash-link]')) {
      e.preventDefault();
      stashLink();
    }
  });
  search.addEventListener('input', render);
  setTimeout(() => search.focus(), 0);

  api.loadSource(kind.type).then((items) => {
    source = items;
    if (overlay.isConnected) render();
  }, (error) => {
    if (overlay.isConnected) list.innerHTML = `<div class="prj-error">${escapeHtml(errorText(error) || 'Could not load.')}</div>`;
  });
}
