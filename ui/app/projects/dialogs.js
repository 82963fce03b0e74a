// The new, edit and "Create with AI" dialog, and the delete dialog.
import { escapeHtml } from '../core/text.js';
import { showToast } from '../core/toast.js';
import { errorText } from '../bridge.js';
import { projectStore } from './store.js';
import * as api from './api.js';
import { PALETTE, KINDS, allBoxState, keptTasksMessage } from './logic.js';
import { openDialogFrame, closeProjectDialog } from './dialog-frame.js';
import { createStartMemo, ensureProject, startWizardChat, handOverToChat, WIZARD_AGENT } from './handover.js';
import { loadList, renderHead } from './panel.js';

const $ = (overlay, sel) => overlay.querySelector(sel);

function paletteMarkup(selected) {
  return PALETTE.map((c) => {
    const on = c === (selected || '');
    const swatch = c ? `background:${c}` : 'background:var(--accent)';
    return `<button type="button" class="prj-swatch${on ? ' selected' : ''}" data-colour="${c}" style="${swatch}" title="${c || 'Accent'}" aria-pressed="${on}"></button>`;
  }).join('');
}

function manualFields(project) {
  return `<div class="prj-fields" data-mode-fields="manual">
    <label class="prj-label" for="prj-f-name">Name</label>
    <input id="prj-f-name" class="prj-input" type="text" maxlength="200" placeholder="Project name" value="${escapeHtml(project?.name ?? '')}">
    <label class="prj-label" for="prj-f-desc">Description</label>
    <textarea id="prj-f-desc" class="prj-input" rows="3" placeholder="What is this project about?">${escapeHtml(project?.description ?? '')}</textarea>
    <label class="prj-label">Color</label>
    <div class="prj-palette">${paletteMarkup(PALETTE.includes(project?.color) ? project.color : '')}</div>
  </div>`;
}

function aiFields() {
  return `<div class="prj-fields" data-mode-fields="ai">
    <p class="prj-explain">Name your project and describe it — Corvane will ask a couple of quick questions, then suggest a starter set of tasks you can curate.</p>
    <label class="prj-label" for="prj-w-name">Name</label>
    <input id="prj-w-name" class="prj-input" type="text" maxlength="200" placeholder="e.g. Water reminder app">
    <label class="prj-label" for="prj-w-about">What is this project about?</label>
    <textarea id="prj-w-about" class="prj-input" rows="3" placeholder="Describe what you want to build or accomplish"></textarea>
    <div class="prj-error-line" data-prj-error></div>
  </div>`;
}

// A retry after a failed chat step reuses the project of the first attempt.
const wizardMemo = createStartMemo();
export const forgetWizardStart = () => Object.assign(wizardMemo, createStartMemo());

// mode "new" or "edit"; ai: open "Create with AI" (new projects only).
export function openProjectDialog({ mode, project = null, ai = false, name = '' }) {
  const editing = mode === 'edit';
  const withAi = !editing && projectStore.get().wizardEnabled;
  let aiMode = withAi && ai;
  const toggle = withAi
    ? '<div class="prj-mode" role="group" aria-label="How to create the project"><button type="button" data-mode="manual">Manual</button><button type="button" data-mode="ai">Create with AI</button></div>'
    : '';
  const overlay = openDialogFrame(`<div class="quick-overlay-header"><span class="quick-overlay-title">${editing ? 'Edit project' : 'New project'}</span><button class="quick-overlay-close" type="button" data-close title="Close">✕</button></div>
    <div class="quick-overlay-body">${toggle}${manualFields(project)}${withAi ? aiFields() : ''}
      <div class="bf-modal-actions"><button type="button" class="btn-secondary" data-close>Cancel</button><button type="button" class="btn-primary" data-submit></button></div>
    </div>`);
  const submit = $(overlay, '[data-submit]');
  const primaryText = () => (aiMode ? 'Start' : editing ? 'Save' : 'Create');

  function showMode() {
    for (const el of overlay.querySelectorAll('[data-mode-fields]')) el.hidden = el.getAttribute('data-mode-fields') !== (aiMode ? 'ai' : 'manual');
    for (const b of overlay.querySelectorAll('[data-mode]')) {
      const on = (b.getAttribute('data-mode') === 'ai') === aiMode;
      b.classList.toggle('active', on);
      b.setAttribute('aria-pressed', String(on));
    }
    submit.textContent = primaryText();
  }
  showMode();
  if (name) $(overlay, '#prj-f-name').value = name;

  overlay.addEventListener('click', (e) => {
    const t = e.target;
    if (t.closest('[data-close]')) closeProjectDialog();
    const swatch = t.closest('[data-colour]');
    if (swatch) {
      for (const s of overlay.querySelectorAll('[data-colour]')) {
        s.classList.toggle('selected', s === swatch);
        s.setAttribute('aria-pressed', String(s === swatch));
      }
    }
    const modeBtn = t.closest('[data-mode]');
    if (modeBtn) {
      aiMode = modeBtn.getAttribute('data-mode') === 'ai';
      showMode();
      $(overlay, aiMode ? '#prj-w-name' : '#prj-f-name')?.focus();
    }
  });
  submit.addEventListener('click', () => (aiMode ? startWithAi(overlay, submit) : saveManual(overlay, submit, { editing, project })));
  setTimeout(() => $(overlay, aiMode ? '#prj-w-name' : '#prj-f-name')?.focus(), 0);
  return overlay;
}

async function saveManual(overlay, button, { editing, project }) {
  const nameField = $(overlay, '#prj-f-name');
  const name = nameField.value.trim();
  if (!name) {
    nameField.focus();
    return;
  }
  const description = $(overlay, '#prj-f-desc').value;
  const color = $(overlay, '.prj-swatch.selected')?.getAttribute('data-colour') || null;
  button.disabled = true;
  try {
    const answer = editing
      ? await api.editProject(project.id, { name, description, color })
      : await api.createProject({ name, description, color });
    closeProjectDialog();
    const { current, view } = projectStore.get();
    if (editing && view === 'dashboard' && current && String(current.project.id) === String(project.id)) {
      const saved = answer?.project && typeof answer.project === 'object' ? answer.project : { name, description, color };
      projectStore.set({ current: { ...current, project: { ...current.project, ...saved } } });
      renderHead();
    } else {
      loadList();
    }
  } catch (error) {
    button.disabled = false;
    showToast(errorText(error) || 'Could not save the project.', 'error');
  }
}

async function startWithAi(overlay, button) {
  const nameField = $(overlay, '#prj-w-name');
  const aboutField = $(overlay, '#prj-w-about');
  const errorLine = $(overlay, '[data-prj-error]');
  const name = nameField.value.trim();
  const about = aboutField.value.trim();
  if (!name || !about) {
    errorLine.textContent = 'Add a name and a short description.';
    (name ? aboutField : nameField).focus();
    return;
  }
  errorLine.textContent = '';
  const previous = button.textContent || 'Start';
  button.disabled = true;
  button.textContent = 'Creating…';
  try {
    const project = await ensureProject(wizardMemo, { name, description: about }, { noIdError: 'Could not create project.' });
    const conversation = await startWizardChat(
      { agent_id: WIZARD_AGENT, agent_context: { projectId: project.id }, title: `Set up: ${name}` },
      { noIdError: 'Could not start the wizard chat.' },
    );
    Object.assign(wizardMemo, createStartMemo());
    closeProjectDialog();
    await handOverToChat(conversation, project.id, about);
  } catch (error) {
    button.disabled = false;
    button.textContent = previous;
    errorLine.textContent = errorText(error) || 'Could not start the wizard.';
  }
}

// ---- delete ------------------------------------------------------------------

export function openDeleteDialog(project) {
  const counts = project.counts && typeof project.counts === 'object' ? project.counts : {};
  const kinds = KINDS.filter((k) => k.type !== 'stash');
  const boxes = kinds.map((k) => {
    const n = Number(counts[k.type]) > 0 ? Number(counts[k.type]) : 0;
    return `<label class="prj-check${n ? '' : ' disabled'}"><input type="checkbox" data-kind-box="${k.type}"${n ? '' : ' disabled'}> ${k.label} <span class="prj-check-count">${n}</span></label>`;
  }).join('');
  const overlay = openDialogFrame(`<div class="quick-overlay-header"><span class="quick-overlay-title">Delete project?</span><button class="quick-overlay-close" type="button" data-close title="Close">✕</button></div>
    <div class="quick-overlay-body">
      <p class="prj-delete-text">Delete <b>${escapeHtml(project.name) || 'Untitled'}</b>? By default its tasks, files, pages, and chats are kept — they just leave the project.</p>
      <label class="prj-check prj-check-all"><input type="checkbox" data-all-box> Also delete this project's assets</label>
      <div class="prj-kind-boxes">${boxes}</div>
      <div class="bf-modal-actions"><button type="button" class="btn-secondary" data-close>Cancel</button><button type="button" class="btn-danger" data-delete>Delete</button></div>
    </div>`);
  const all = $(overlay, '[data-all-box]');
  const kindBoxes = [...overlay.querySelectorAll('[data-kind-box]')];
  const syncAll = () => {
    const s = allBoxState(kindBoxes);
    all.checked = s.checked;
    all.indeterminate = s.indeterminate;
  };
  all.disabled = kindBoxes.every((b) => b.disabled);
  overlay.addEventListener('change', (e) => {
    if (e.target === all) for (const b of kindBoxes) if (!b.disabled) b.checked = all.checked;
    syncAll();
  });
  overlay.addEventListener('click', (e) => {
    if (e.target.closest('[data-close]')) closeProjectDialog();
  });
  const button = $(overlay, '[data-delete]');
  button.addEventListener('click', async () => {
    const deleteItems = kindBoxes.filter((b) => b.checked && !b.disabled).map((b) => b.getAttribute('data-kind-box'));
    button.disabled = true;
    button.textContent = 'Deleting…';
    try {
      const answer = await api.deleteProject(project.id, deleteItems);
      closeProjectDialog();
      loadList();
      const kept = keptTasksMessage(answer);
      if (kept) showToast(kept, 'info');
    } catch (error) {
      button.disabled = false;
      button.textContent = 'Delete';
      showToast(errorText(error) || 'Could not delete the project.', 'error');
    }
  });
}
