// The banner over an open editor when someone else changed or deleted its
// task: one element on the body, reused.
import { escapeHtml } from '../core/text.js';
import { taskHub } from './hub.js';
import { taskStore } from './store.js';

const ID = 'tasks-open-task-stale';

export function clearStaleBanner() {
  const s = taskStore.get();
  taskStore.set({ remoteStaleKind: null, remoteStaleDismissedGen: s.remoteStaleGen });
  document.getElementById(ID)?.remove();
}

function dismiss() {
  const s = taskStore.get();
  taskStore.set({ remoteStaleDismissedGen: s.remoteStaleGen, remoteStaleKind: null });
  document.getElementById(ID)?.remove();
}

function onAction(e) {
  const action = e.target?.closest?.('[data-stale-action]')?.getAttribute('data-stale-action');
  if (action === 'close') {
    clearStaleBanner();
    taskHub.closeEditor();
  } else if (action === 'dismiss') {
    dismiss();
  } else if (action === 'update') {
    const id = taskStore.get().openTaskId;
    clearStaleBanner();
    if (id !== null && id !== undefined) taskHub.reopenEditor(id);
  }
}

// kind: 'stale' or 'deleted'.
export function showStaleBanner(kind, message) {
  let el = document.getElementById(ID);
  if (!el) {
    el = document.createElement('div');
    el.id = ID;
    el.addEventListener('click', onAction);
    document.body.appendChild(el);
  }
  const deleted = kind === 'deleted';
  el.className = deleted ? 'tasks-open-task-stale tasks-open-task-stale-deleted' : 'tasks-open-task-stale';
  el.setAttribute('role', deleted ? 'alert' : 'status');
  const buttons = deleted
    ? '<button type="button" class="task-btn task-btn-primary" data-stale-action="close">Close</button>'
    : '<button type="button" class="task-btn" data-stale-action="dismiss">Dismiss</button>'
      + '<button type="button" class="task-btn task-btn-primary" data-stale-action="update">Update</button>';
  el.innerHTML = `<i class="bi ${deleted ? 'bi-trash' : 'bi-arrow-repeat'}"></i>`
    + `<span class="tasks-open-task-stale-text">${escapeHtml(message)}</span>${buttons}`;
  taskStore.set({ remoteStaleKind: kind });
}
