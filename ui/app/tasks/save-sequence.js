// The editor's save, as the ordered requests it makes. The page supplies the
// form and the ways to talk to the service and the user; the answer says
// what happened, including the parts that did not, so nothing is reported
// as saved that was not.
import { taskPath } from './api.js';
import { assigneeAllowsSchedule, saveBody } from './editor-rules.js';
import { parseAssignee, statusLabel } from './vocabulary.js';

const message = (e) => (e && typeof e.message === 'string' ? e.message : String(e ?? ''));

// form: {taskId, title, desc, status, priority, assignee, builtinModel,
//   project, tags, repos, assoc, pages, runbooks, staged,
//   schedule: null | {kind: 'none'} | {kind, body} | {error}}
// io: {request(method, path, body), askMoveToTodo(statusLabel) -> boolean,
//   suppressEcho()}
// Answers {ok, taskId, created, status, error?, warnings[]}.
export async function runSave(form, io, { hasProjects = false } = {}) {
  const warnings = [];
  const isNew = form.taskId === null || form.taskId === undefined || form.taskId === '';
  if (!String(form.title ?? '').trim()) return { ok: false, error: 'Title is required.', warnings };
  const body = saveBody(form, { hasProjects });
  const schedule = assigneeAllowsSchedule(form.assignee) ? form.schedule ?? null : null;
  if (schedule?.error) return { ok: false, error: schedule.error, warnings };
  const scheduled = schedule && schedule.kind !== 'none';
  if (parseAssignee(form.assignee).kind === 'builtin' && body.status !== 'todo' && !scheduled) {
    if (await io.askMoveToTodo(statusLabel(body.status))) body.status = 'todo';
  }

  let taskId = isNew ? null : String(form.taskId);
  try {
    if (isNew) {
      const json = await io.request('POST', '/app/tasks', body);
      const id = json?.task?.id;
      taskId = id === undefined || id === null || id === '' ? null : String(id);
    } else {
      await io.request('PUT', taskPath(taskId), body);
    }
  } catch (e) {
    return { ok: false, error: message(e), warnings, status: body.status };
  }
  io.suppressEcho();

  if (taskId === null) {
    // Created, but the answer names no task: nothing further can be tied to it.
    const lost = [];
    if ((form.staged || []).length) lost.push('its attachments were not added');
    if (scheduled) lost.push('its schedule was not saved');
    warnings.push(`The task was created, but the service did not say which task it is${lost.length ? `, so ${lost.join(' and ')}` : ''}.`);
    return { ok: true, taskId: null, created: true, warnings, status: body.status };
  }

  if (isNew) {
    for (const file of form.staged || []) {
      try {
        await io.request('POST', `${taskPath(taskId)}/attachments`, { fileId: file.vaultry_entry_id, source: file.source || 'picker' });
      } catch (e) {
        warnings.push(`Could not attach ${file.filename || 'file'}: ${message(e)}`);
      }
      io.suppressEcho();
    }
  }

  if (schedule && schedule.kind === 'none') {
    // A new task has no schedule to remove.
    if (!isNew) {
      try {
        await io.request('DELETE', `${taskPath(taskId)}/schedule`);
      } catch (e) {
        warnings.push(`The schedule could not be removed: ${message(e)}`);
      }
      io.suppressEcho();
    }
  } else if (schedule) {
    try {
      await io.request('PUT', `${taskPath(taskId)}/schedule`, schedule.body);
    } catch (e) {
      // An existing task stays as typed for another try; a new one exists
      // now, so saving again would create a second task.
      if (!isNew) return { ok: false, error: message(e), warnings, taskId, status: body.status };
      warnings.push(`The task was created, but its schedule was not saved: ${message(e)}`);
    }
    io.suppressEcho();
  }
  return { ok: true, taskId, created: isNew, warnings, status: body.status };
}
