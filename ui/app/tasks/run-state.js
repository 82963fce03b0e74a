// Keeps an open editor in step with the assistant's run: when the service's
// run state differs from what the editor shows, the editor is reloaded
// (unless the user is editing).
import { tasksRequest, taskPath } from './api.js';
import { editorTaskId, taskHub } from './hub.js';
import { findTask, replaceTask } from './store.js';
import { serviceRunState } from './warmup.js';

// What the open editor shows: the lock banner means running, a warm-up
// label means warming.
export function shownRunState(root = document) {
  const overlay = root.getElementById ? root.getElementById('tasks-modal-overlay') : null;
  if (!overlay) return 'none';
  if (overlay.querySelector('.task-lock-banner')) return 'running';
  if (overlay.querySelector('.task-warmup-label')) return 'warming';
  return 'none';
}

function editorShowsRun() {
  const overlay = document.getElementById('tasks-modal-overlay');
  return Boolean(overlay?.querySelector('.task-warmup-label, .task-warmup-running, .task-lock-banner'));
}

let running = false;

export async function tasksRefreshRunState() {
  if (running) return;
  const id = editorTaskId();
  if (id === null) return;
  if (serviceRunState(findTask(id)) === 'none' && !editorShowsRun()) return;
  running = true;
  try {
    let task = null;
    try {
      task = (await tasksRequest('GET', taskPath(id)))?.task ?? null;
    } catch {
      task = null;
    }
    if (!task || editorTaskId() !== id) return;
    replaceTask(task);
    if (shownRunState() !== serviceRunState(task) && !taskHub.hasUnsavedEdits()) {
      await taskHub.reopenEditor(id);
    }
  } finally {
    running = false;
  }
}
