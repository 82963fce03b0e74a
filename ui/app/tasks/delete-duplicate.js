// Deleting and duplicating the open task.
import { escapeHtml } from '../core/text.js';
import { openGenericConfirm } from '../core/modal.js';
import { callHandler } from '../core/registry.js';
import { errorMessage, taskPath, tasksRequest, tasksShowError } from './api.js';
import { tasksReloadBoard } from './board.js';
import { taskHub } from './hub.js';

export function tasksDeleteFromEditor(taskId) {
  openGenericConfirm('Delete this task?', 'This cannot be undone. The task and all of its comments will be permanently removed.', async () => {
    try {
      await tasksRequest('DELETE', taskPath(taskId));
      taskHub.closeEditor();
      tasksReloadBoard();
    } catch (e) {
      if (e?.status === 409 && e?.body?.code === 'in_runbook') showInRunbooks(Array.isArray(e.body.runbooks) ? e.body.runbooks : []);
      else tasksShowError(errorMessage(e));
    }
  });
}

function showInRunbooks(runbooks) {
  const n = runbooks.length;
  document.getElementById('tasks-in-runbook-overlay')?.remove();
  const el = document.createElement('div');
  el.id = 'tasks-in-runbook-overlay';
  el.className = 'rbk-overlay task-modal-overlay';
  el.style.zIndex = '10060';
  el.innerHTML = '<div class="task-confirm" role="alertdialog" aria-modal="true"><h3 class="task-confirm-title">Can\'t delete this task</h3>'
    + `<div class="task-confirm-body">This task is part of ${n} runbook${n === 1 ? '' : 's'}. Remove it from ${n === 1 ? 'the runbook' : 'each runbook'} before deleting.</div>`
    + `<div class="task-runbook-list">${runbooks.map((r) => `<button type="button" class="task-btn" data-runbook="${escapeHtml(r?.id ?? '')}"><i class="bi bi-journal-check"></i> ${escapeHtml(r?.name || 'Runbook')}</button>`).join('')}</div>`
    + '<div class="task-confirm-actions"><span class="task-spacer"></span><button type="button" class="task-btn" data-close="1">Close</button></div></div>';
  document.body.appendChild(el);
  el.addEventListener('click', (e) => {
    const rb = e.target.closest('[data-runbook]');
    if (rb) {
      el.remove();
      taskHub.closeEditor();
      callHandler('runbooksOpenFromNav', rb.getAttribute('data-runbook'));
    } else if (e.target === el || e.target.closest('[data-close]')) el.remove();
  });
}

export async function tasksDuplicateFromEditor(taskId) {
  const btn = document.getElementById('tasks-modal-duplicate-btn');
  if (btn) btn.disabled = true;
  try {
    const json = await tasksRequest('POST', `${taskPath(taskId)}/duplicate`);
    taskHub.closeEditor();
    tasksReloadBoard();
    const id = json?.task?.id;
    if (id !== undefined && id !== null) taskHub.openEditor(String(id));
  } catch (e) {
    tasksShowError(errorMessage(e) || 'Could not duplicate the task.');
    if (btn) btn.disabled = false;
  }
}
