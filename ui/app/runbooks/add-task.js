// The add-task dialog of a runbook's steps: the team's tasks that are not
// steps yet, searchable; a click adds one.
import { escapeHtml as esc } from '../core/text.js';
import { showToast } from '../core/toast.js';
import { runbooksRequest, tasksRequest } from '../core/proxy.js';
import { callHandler, handlerOwner } from '../core/registry.js';
import { closeRunbookDialog, openRunbookDialog } from './dialog.js';
import { runbookStore, shownRunbookId, encodeId } from './store.js';
import { acceptSteps } from './steps.js';

const LIMIT = 100;
const errorText = (e) => e?.message || String(e ?? '');

// The tasks to offer: not yet steps, matching the search, the preselected first, at most 100.
export function addableTasks(tasks, steps, search, preselectId) {
  const taken = new Set((steps || []).map((st) => String(st.task_id)));
  const q = String(search || '').trim().toLowerCase();
  const list = (tasks || []).filter((t) => !taken.has(String(t.id)))
    .filter((t) => !q || String(t.title || t.id).toLowerCase().includes(q));
  const at = list.findIndex((t) => String(t.id) === String(preselectId ?? ''));
  if (at > 0) list.unshift(...list.splice(at, 1));
  return list.slice(0, LIMIT);
}

export function openAddTaskDialog(detail, redraw, { preselectId = null } = {}) {
  if (!detail?.runbook) return;
  const id = detail.runbook.id;
  const box = openRunbookDialog(`<div class="rbk-dialog-head"><h3 class="rbk-dialog-title">Add task</h3>
      <button type="button" class="btn-primary btn-small" data-rbk-new-task>New task</button></div>
    <input type="text" class="rbk-search" placeholder="Search tasks…" data-rbk-task-search>
    <div class="rbk-task-list"><p class="text-muted">Loading…</p></div>
    <div class="rbk-dialog-actions"><button type="button" class="btn-secondary" data-rbk-dialog-cancel>Done</button></div>`);
  let tasks = null;
  const list = box.querySelector('.rbk-task-list');
  const search = box.querySelector('[data-rbk-task-search]');

  function render() {
    if (!tasks) return;
    const steps = runbookStore.get().current?.steps || [];
    const rows = addableTasks(tasks, steps, search.value, preselectId);
    if (!rows.length) {
      list.innerHTML = `<p class="text-muted">${search.value.trim() ? 'No matching tasks.' : 'No tasks to add. Create one with New task.'}</p>`;
      return;
    }
    list.innerHTML = rows.map((t) => `<button type="button" class="rbk-task-row${String(t.id) === String(preselectId) ? ' rbk-just-created' : ''}" data-rbk-add-task="${esc(t.id)}">
      <i class="bi bi-plus-lg"></i><span>${esc(t.title || t.id)}</span><span class="rbk-step-status">${esc(t.status)}</span>
      ${String(t.id) === String(preselectId) ? '<span class="rbk-note">Just created</span>' : ''}</button>`).join('');
  }

  async function add(taskId, row) {
    if (shownRunbookId() !== id) return;
    row?.classList.add('rbk-dim');
    try {
      const data = await runbooksRequest('POST', `/app/runbooks/${encodeId(id)}/tasks`, { taskId });
      if (shownRunbookId() === id) acceptSteps(data?.steps, redraw);
      render();
    } catch (e) {
      row?.classList.remove('rbk-dim');
      showToast(errorText(e), 'error');
    }
  }

  box.addEventListener('input', render);
  box.addEventListener('click', (e) => {
    const t = e.target;
    const row = t.closest('[data-rbk-add-task]');
    if (row) add(row.getAttribute('data-rbk-add-task'), row);
    else if (t.closest('[data-rbk-dialog-cancel]')) closeRunbookDialog();
    else if (t.closest('[data-rbk-new-task]')) {
      closeRunbookDialog();
      if (handlerOwner('tasksOpenEditorForRunbook')) callHandler('tasksOpenEditorForRunbook', id);
      else showToast('Task editor is not available right now.', 'error');
    }
  });

  tasksRequest('GET', '/app/tasks').then((data) => {
    tasks = Array.isArray(data?.tasks) ? data.tasks : [];
    if (!box.isConnected) return;
    render();
    if (preselectId && tasks.some((t) => String(t.id) === String(preselectId))) add(preselectId, null);
  }, (e) => {
    if (box.isConnected) list.innerHTML = `<p class="rbk-error">${esc(errorText(e))}</p>`;
  });
}
