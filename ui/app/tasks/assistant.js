// What the user can do about the assistant's work on a task: undo a
// warm-up, start at once, stop a run, and hand a task back after a comment.
import { showToast } from '../core/toast.js';
import { tasksRequest, taskPath, tasksShowError, tasksSuppressEcho, errorMessage } from './api.js';
import { tasksReloadBoard } from './board.js';
import { confirmStop, tasksConfirm } from './confirm.js';
import { editorTaskId, taskHub } from './hub.js';
import { replaceTask } from './store.js';

function swallow(event) {
  if (event && typeof event.stopPropagation === 'function') {
    event.stopPropagation();
    event.preventDefault();
  }
}

const reopenIfOpen = async (id) => {
  if (editorTaskId() === String(id)) await taskHub.reopenEditor(String(id));
};

export async function tasksUndoWarmup(event, taskId) {
  swallow(event);
  try {
    await tasksRequest('PUT', taskPath(taskId), { assigneeAgentId: null, assigneeUserId: null });
    tasksSuppressEcho();
    await tasksReloadBoard();
    await reopenIfOpen(taskId);
  } catch (e) {
    tasksShowError(errorMessage(e));
  }
}

export async function tasksStopBuiltin(event, taskId) {
  swallow(event);
  if (!(await confirmStop())) return;
  try {
    await tasksRequest('POST', `${taskPath(taskId)}/stop`, {});
    tasksSuppressEcho();
    await tasksReloadBoard();
    await reopenIfOpen(taskId);
  } catch (e) {
    tasksShowError(errorMessage(e));
  }
}

export async function tasksStartNow(event, taskId) {
  swallow(event);
  const ok = await tasksConfirm({
    title: 'Start Corvane now?',
    body: 'This skips the remaining countdown and starts Corvane on this task right away. While it runs, the task’s fields are locked until it finishes or you stop it.',
    confirmLabel: 'Start now',
  });
  if (!ok) return;
  try {
    const answer = await tasksRequest('POST', `${taskPath(taskId)}/start-now`, {});
    tasksSuppressEcho();
    const task = answer?.task;
    if (task && typeof task === 'object') {
      replaceTask(task);
      if (editorTaskId() === String(task.id)) {
        taskHub.renderEditor(task);
        taskHub.reloadComments(String(task.id));
      }
    }
    tasksReloadBoard();
  } catch (e) {
    tasksShowError(errorMessage(e));
  }
}

const offered = new Set();

const unassigned = (t) => !t.assignee_builtin && !t.assignee_agent_id && !t.assignee_user_id;

// After the user's comment: offer once per task to put the assistant back
// on a task it worked on that now waits, unassigned, in Verify.
export async function tasksReengagePrompt(taskId, comments) {
  const id = String(taskId);
  if (offered.has(id)) return;
  if (!Array.isArray(comments) || !comments.some((c) => c && c.author_builtin)) return;
  let task;
  try {
    task = (await tasksRequest('GET', taskPath(id)))?.task;
  } catch {
    return;
  }
  if (!task || task.status !== 'verify' || !unassigned(task)) return;
  offered.add(id);
  const ok = await tasksConfirm({
    title: 'Have Corvane pick this back up?',
    body: 'You just commented on a task <strong>Corvane</strong> previously worked on, now sitting in <strong>Verify</strong>. Want to move it back to <strong>To-Do</strong> and re-assign Corvane so it acts on your comment?',
    confirmLabel: 'Move to To-Do & assign Corvane',
  });
  if (!ok) return;
  try {
    await tasksRequest('PUT', taskPath(id), { assignee: 'builtin', assigneeAgentId: null, assigneeUserId: null, status: 'todo' });
    tasksSuppressEcho();
    await tasksReloadBoard();
    await reopenIfOpen(id);
    showToast('Moved to To-Do — Corvane will start shortly.', 'success');
  } catch (e) {
    tasksShowError(errorMessage(e));
  }
}
