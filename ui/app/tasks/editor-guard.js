// An open editor's reaction to changes others make: its own writes' echoes
// only refresh the run state; otherwise a banner, or a quiet reload when
// nothing is being edited.
import { showToast } from '../core/toast.js';
import { echoSuppressed, errorMessage, tasksShowError } from './api.js';
import { createChangeThrottle, editorReaction } from './changes.js';
import { editorTaskId, taskHub } from './hub.js';
import { clearStaleBanner, showStaleBanner } from './stale-banner.js';
import { taskStore } from './store.js';
import { tasksRefreshRunState } from './run-state.js';

const EDITOR_PACE_MS = 300;

let reopening = false;
export const guardReopening = () => reopening;

async function reopen(taskId) {
  reopening = true;
  try {
    await taskHub.reopenEditor(taskId);
    if (editorTaskId() === taskId) {
      clearStaleBanner();
      showToast('Task updated', 'info');
    }
  } catch (e) {
    tasksShowError(errorMessage(e) || 'Could not refresh task');
  } finally {
    reopening = false;
  }
}

export function tasksEditorOnChange(change) {
  const taskId = editorTaskId();
  if (taskId === null) return;
  const s = taskStore.get();
  const { bump, action } = editorReaction(change, {
    openTaskId: taskId,
    suppressed: echoSuppressed(),
    unsaved: taskHub.hasUnsavedEdits(),
    staleShown: s.remoteStaleKind === 'stale',
    reopening,
  });
  if (bump) taskStore.set({ remoteStaleGen: s.remoteStaleGen + 1 });
  if (action === 'runState') tasksRefreshRunState();
  else if (action === 'deleted') showStaleBanner('deleted', 'This task was deleted');
  else if (action === 'stale') {
    showStaleBanner('stale', 'This task was updated while you were editing');
    tasksRefreshRunState();
  } else if (action === 'reopen') reopen(taskId);
}

export const editorChanges = createChangeThrottle((change) => tasksEditorOnChange(change), EDITOR_PACE_MS);
