// The editor's attachments: the section and its list, staged files for a
// task not yet created, opening safely, detaching and deleting.
import { invoke, errorText } from '../bridge.js';
import { escapeHtml } from '../core/text.js';
import { showToast } from '../core/toast.js';
import { fileIconClass } from '../core/file-icons.js';
import { errorMessage, taskPath, tasksRequest, tasksSuppressEcho } from './api.js';
import { tasksReloadBoard } from './board.js';
import { setSection } from './chips.js';
import { taskStore } from './store.js';
import { alreadyText, filesSummary, revealedText, stage } from './attach-rules.js';

const $ = (id) => document.getElementById(id);
// The last drawn list of the open task, by id.
export const drawnAttachments = new Map();

export function attachSectionMarkup(taskId) {
  const target = taskId === null || taskId === undefined ? '' : escapeHtml(taskId);
  return '<div class="task-divider"></div>'
    + '<button type="button" id="tasks-attach-toggle" class="task-section-toggle" aria-expanded="false"><i class="bi bi-paperclip"></i> Attachments '
    + '<span id="tasks-attach-toggle-summary" class="task-muted"></span><i class="bi bi-chevron-down task-sched-caret"></i></button>'
    + `<div id="tasks-attach-collapse" class="task-collapse" hidden><button type="button" class="task-btn" onclick="tasksOpenAttachPicker(this.dataset.id || null)" data-id="${target}"><i class="bi bi-paperclip"></i> Attach files</button>`
    + '<div id="tasks-attach-list" class="task-attach-list">Loading…</div></div>';
}

function setSummary(n) {
  if ($('tasks-attach-toggle-summary')) $('tasks-attach-toggle-summary').textContent = filesSummary(n);
  if (n > 0) setSection('tasks-attach-toggle', 'tasks-attach-collapse', true);
}

const icon = (mime) => `<i class="bi ${escapeHtml(fileIconClass(mime))}"></i>`;

export async function loadAttachments(taskId) {
  const list = $('tasks-attach-list');
  if (!list) return;
  let items;
  try {
    const json = await tasksRequest('GET', `${taskPath(taskId)}/attachments`);
    items = Array.isArray(json?.attachments) ? json.attachments : [];
  } catch (e) {
    if ($('tasks-attach-list')) $('tasks-attach-list').innerHTML = `<div class="task-error-text">${escapeHtml(errorMessage(e))}</div>`;
    return;
  }
  const host = $('tasks-attach-list');
  if (!host || String(taskStore.get().modalTask?.id) !== String(taskId)) return;
  drawnAttachments.clear();
  for (const a of items) drawnAttachments.set(String(a.id), a);
  setSummary(items.length);
  if (!items.length) {
    host.innerHTML = '<div class="task-muted">No files attached.</div>';
    return;
  }
  const tid = escapeHtml(taskId);
  host.innerHTML = items.map((a) => {
    const name = escapeHtml(a.filename || 'file');
    const id = escapeHtml(a.id);
    const gone = a.available === false;
    const face = gone
      ? `<span class="task-attach-name">${name}</span>`
      : `<button type="button" class="task-attach-name task-attach-name-link" title="Open ${name}" onclick="tasksOpenAttachment(this.dataset.task, this.dataset.id)" data-task="${tid}" data-id="${id}">${name}</button>`;
    return `<div class="task-attach-row${gone ? ' task-attach-gone' : ''}">${icon(a.mime_type)}${face}`
      + `<span class="task-muted">${gone ? 'File removed from Files' : escapeHtml(a.file_size_formatted ?? '')}</span><span class="task-spacer"></span>`
      + `<button type="button" class="task-icon-btn task-attach-remove" title="Remove file" aria-label="Remove ${name}" onclick="tasksDetachAttachment(this.dataset.task, this.dataset.id)" data-task="${tid}" data-id="${id}">×</button></div>`;
  }).join('');
}

export function drawStaged() {
  const host = $('tasks-attach-list');
  if (!host) return;
  const staged = taskStore.get().modalPendingAttachments;
  setSummary(staged.length);
  host.innerHTML = staged.length
    ? staged.map((f) => `<div class="task-attach-row">${icon(f.mime_type)}<span class="task-attach-name">${escapeHtml(f.filename)}</span><span class="task-muted">${escapeHtml(f.file_size_formatted)}</span><span class="task-spacer"></span>`
      + `<button type="button" class="task-icon-btn task-attach-remove" title="Remove" aria-label="Remove ${escapeHtml(f.filename)}" onclick="tasksUnstagePendingAttachment(this.dataset.id)" data-id="${escapeHtml(f.vaultry_entry_id)}">×</button></div>`).join('')
    : '<div class="task-muted">No files yet — they’ll be attached when you create the task.</div>';
}

export function stageFiles(files, source) {
  let staged = taskStore.get().modalPendingAttachments;
  for (const f of files) staged = stage(staged, f, source);
  taskStore.set({ modalPendingAttachments: staged });
  drawStaged();
}

export async function tasksOpenAttachment(taskId, attachmentId) {
  const name = drawnAttachments.get(String(attachmentId))?.filename || 'file';
  showToast(`Opening ${name}…`, 'info');
  try {
    const result = await invoke('open_task_attachment', { taskId: String(taskId), attachmentId: String(attachmentId), filename: name });
    if (result?.action === 'revealed') showToast(revealedText(name), 'warn', { duration: 8000 });
  } catch (e) {
    showToast(`Failed to open: ${errorText(e)}`, 'error');
  }
}

function askRemove(name, staged) {
  document.getElementById('tasks-attach-confirm-overlay')?.remove();
  const el = document.createElement('div');
  el.id = 'tasks-attach-confirm-overlay';
  el.className = 'task-modal-overlay task-attach-confirm-overlay';
  el.style.zIndex = '10001';
  const title = name ? `Remove “${escapeHtml(name)}”?` : 'Remove this file?';
  el.innerHTML = `<div class="task-confirm" role="alertdialog" aria-modal="true"><div class="task-dialog-head"><h3 class="task-confirm-title">${title}</h3><button type="button" class="task-icon-btn" data-answer="cancel" aria-label="Close">×</button></div>`
    + `<div class="task-confirm-body">${staged ? '<strong>Remove</strong> takes it off this task but keeps it in your Files.' : '<strong>Detach</strong> removes the file from this task but keeps it in your Files.'}<br><br>`
    + '<strong>Delete completely</strong> also permanently deletes the file from your Files — this can’t be undone, and removes it from any other task it’s attached to.</div>'
    + '<div class="task-confirm-actions"><button type="button" class="task-btn" data-answer="cancel">Cancel</button><span class="task-spacer"></span>'
    + `<button type="button" class="task-btn" data-answer="detach">${staged ? 'Remove' : 'Detach'}</button><button type="button" class="task-btn task-btn-danger" data-answer="delete">Delete completely</button></div></div>`;
  document.body.appendChild(el);
  return new Promise((resolve) => {
    el.addEventListener('click', (e) => {
      const b = e.target.closest('[data-answer]');
      if (e.target !== el && !b) return;
      el.remove();
      resolve(b ? b.getAttribute('data-answer') : 'cancel');
    });
  });
}

export async function tasksDetachAttachment(taskId, attachmentId) {
  const rec = drawnAttachments.get(String(attachmentId));
  const answer = await askRemove(rec?.filename, false);
  if (answer === 'cancel') return;
  try {
    await tasksRequest('DELETE', `${taskPath(taskId)}/attachments/${encodeURIComponent(String(attachmentId))}`);
  } catch (e) {
    showToast(errorMessage(e), 'error');
    return;
  }
  tasksSuppressEcho();
  if (answer === 'delete' && rec?.vaultry_entry_id) {
    try {
      await invoke('delete_vaultry_file', { id: String(rec.vaultry_entry_id) });
    } catch (e) {
      showToast(`Detached, but could not delete from Files: ${errorText(e)}`, 'warn');
    }
  }
  await loadAttachments(taskId);
  tasksReloadBoard();
}

export async function tasksUnstagePendingAttachment(entryId) {
  const staged = taskStore.get().modalPendingAttachments;
  const rec = staged.find((f) => String(f.vaultry_entry_id) === String(entryId));
  const answer = await askRemove(rec?.filename, true);
  if (answer === 'cancel') return;
  if (answer === 'delete') {
    try {
      await invoke('delete_vaultry_file', { id: String(entryId) });
    } catch (e) {
      showToast(`Removed, but could not delete from Files: ${errorText(e)}`, 'warn');
    }
  }
  taskStore.set({ modalPendingAttachments: taskStore.get().modalPendingAttachments.filter((f) => String(f.vaultry_entry_id) !== String(entryId)) });
  drawStaged();
}

// One store file for the open task (the description's mentions): attached
// at once to an existing task, staged for a new one.
export async function attachOne(file, source = 'picker') {
  const task = taskStore.get().modalTask;
  if (!task) {
    stageFiles([file], source);
    return;
  }
  try {
    const json = await tasksRequest('POST', `${taskPath(task.id)}/attachments`, { fileId: String(file.id), source });
    tasksSuppressEcho();
    await loadAttachments(task.id);
    tasksReloadBoard();
    if (json?.already_attached) showToast('That file is already attached to this task.', 'warn');
  } catch (e) {
    showToast(errorMessage(e), 'error');
  }
}

export { alreadyText };
