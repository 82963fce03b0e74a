// The task feature's service calls and the two pieces of feedback every
// task Part shares: the error line and the echo suppression window.
import { tasksRequest } from '../core/proxy.js';
import { taskStore } from './store.js';
import { parseAssignee } from './vocabulary.js';

export { tasksRequest };

export const taskPath = (id) => `/app/tasks/${encodeURIComponent(String(id ?? ''))}`;

// The list query for the current filters and sort ('' when none is set).
export function tasksListQuery(s = taskStore.get()) {
  const pairs = [];
  if (s.filterPriority) pairs.push(['priority', s.filterPriority]);
  const assignee = parseAssignee(s.filterAssignee);
  if (assignee.kind === 'agent') pairs.push(['assigneeAgentId', assignee.id]);
  else if (assignee.kind === 'user') pairs.push(['assigneeUserId', assignee.id]);
  else if (assignee.kind === 'unassigned') pairs.push(['unassigned', '1']);
  const tags = Array.isArray(s.filterTags) ? s.filterTags : [];
  if (tags.length) {
    pairs.push(['tags', tags.join(',')]);
    if (s.filterTagMatch === 'all') pairs.push(['tagMatch', 'all']);
  }
  if (s.filterProject) pairs.push(['projectId', s.filterProject]);
  if (s.searchQuery) pairs.push(['q', s.searchQuery]);
  if (s.sort && s.sort !== 'manual') pairs.push(['sort', s.sort]);
  if (!pairs.length) return '';
  return `?${pairs.map(([k, v]) => `${encodeURIComponent(k)}=${encodeURIComponent(v)}`).join('&')}`;
}

// The filtered list, in the service's order, stored as the current list.
// Only the newest request may set it: an older answer that arrives late
// resolves with null and changes nothing.
let listSeq = 0;
let appliedSeq = 0;

export async function fetchTaskList() {
  const seq = ++listSeq;
  const json = await tasksRequest('GET', `/app/tasks${tasksListQuery()}`);
  if (seq < appliedSeq) return null;
  appliedSeq = seq;
  const tasks = Array.isArray(json?.tasks) ? json.tasks : [];
  taskStore.set({ tasks });
  return tasks;
}

const BOARD_ERROR_MS = 6000;
let boardErrorTimer = null;

function showLine(el, message) {
  el.textContent = message;
  el.classList.remove('hidden');
  el.style.display = '';
}

// Editor errors stay in the editor's line; everything else goes to the
// board's line for six seconds.
export function tasksShowError(message) {
  const editorLine = document.getElementById('tasks-edit-error');
  if (editorLine) {
    showLine(editorLine, message);
    return;
  }
  tasksShowBoardError(message);
}

// Failures of the board itself (a drag, a live refresh) are the board's,
// even while an editor is open.
export function tasksShowBoardError(message) {
  const line = document.getElementById('tasks-error');
  if (!line) return;
  showLine(line, message);
  if (boardErrorTimer !== null) clearTimeout(boardErrorTimer);
  boardErrorTimer = setTimeout(() => {
    boardErrorTimer = null;
    line.classList.add('hidden');
  }, BOARD_ERROR_MS);
}

export const errorMessage = (e) => (e && typeof e.message === 'string' ? e.message : String(e ?? ''));

const ECHO_WINDOW_MS = 2000;

// Called after each write of the page's own, so the change events it causes
// are not taken for someone else's edit of the open task.
export function tasksSuppressEcho(now = Date.now()) {
  taskStore.set({ localWriteSuppressUntil: now + ECHO_WINDOW_MS });
}

export const echoSuppressed = (now = Date.now()) => now < taskStore.get().localWriteSuppressUntil;

let metaLoad = null;

// Loads the team metadata once; concurrent callers share the load, and a
// failure leaves it to the next caller.
export function tasksEnsureMeta() {
  if (taskStore.get().metaLoaded) return Promise.resolve();
  if (!metaLoad) {
    metaLoad = tasksRequest('GET', '/app/tasks/meta')
      .then((json) => mergeMeta(json))
      .catch(() => {})
      .finally(() => {
        metaLoad = null;
      });
  }
  return metaLoad;
}

export function mergeMeta(json) {
  const extra = json && typeof json === 'object' && !Array.isArray(json) ? json : {};
  taskStore.set({ meta: { ...taskStore.get().meta, ...extra }, metaLoaded: true });
}
