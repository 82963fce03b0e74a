// The activity drawer: the assistant's transcript of the current run
// (polled while it runs) or of a past run (read once).
import { escapeHtml } from '../core/text.js';
import { tasksRequest, taskPath } from './api.js';
import { activityBodyMarkup, activitySignature, liveBadgeMarkup } from './activity-view.js';
import { editorTaskId, taskHub } from './hub.js';
import { costPill } from './shared.js';
import { modelChip } from './model-menu.js';
import { taskStore } from './store.js';
import { ICONS } from './vocabulary.js';

const POLL_MS = 2500;
const NEAR_BOTTOM_PX = 60;

// Whether the drawer has had an answer, and whether reading a past run
// failed: a failed read must not look like an empty transcript.
let loaded = false;
let failed = false;

function root() {
  let el = document.getElementById('tasks-activity-root');
  if (!el) {
    el = document.createElement('div');
    el.id = 'tasks-activity-root';
    document.body.appendChild(el);
  }
  return el;
}

function stopPoll() {
  const poll = taskStore.get().activityPoll;
  if (poll !== null) clearInterval(poll);
  taskStore.set({ activityPoll: null });
}

function drawModelRow() {
  const row = document.getElementById('tasks-activity-model');
  if (!row) return;
  const s = taskStore.get();
  row.innerHTML = (s.activityModel ? modelChip(s.activityModel) : '') + costPill(s.activityCost);
}

function drawBadge() {
  const badge = document.getElementById('tasks-activity-live');
  if (!badge) return;
  const running = taskStore.get().activityRunning;
  badge.className = `task-activity-live ${running ? 'task-activity-live-on' : 'task-activity-live-idle'}`;
  badge.innerHTML = liveBadgeMarkup(running);
}

function drawBody() {
  const body = document.getElementById('tasks-activity-body');
  if (!body) return;
  const s = taskStore.get();
  const entries = s.activityEntries;
  const sig = `${activitySignature(entries, s.activityRunning)}|${loaded ? 1 : 0}|${failed ? 1 : 0}`;
  if (sig === s.activitySig) return;
  taskStore.set({ activitySig: sig });
  const nearBottom = body.scrollHeight - body.scrollTop - body.clientHeight <= NEAR_BOTTOM_PX;
  const previous = body.scrollTop;
  body.innerHTML = activityBodyMarkup({ entries, running: s.activityRunning, failed, loaded });
  if (!entries.length) body.scrollTop = 0;
  else body.scrollTop = nearBottom ? body.scrollHeight : previous;
}

function render() {
  const s = taskStore.get();
  const id = String(s.activityTaskId ?? '');
  const expanded = s.activityExpanded;
  root().innerHTML = `<div class="task-activity${expanded ? ' task-activity-expanded' : ''}" role="dialog" aria-label="Corvane activity">`
    + `<div class="task-activity-header"><i class="${ICONS.assistant}"></i><span class="task-activity-title">Corvane · Activity</span>`
    + `<span class="task-activity-taskid" role="button" tabindex="0" title="Open task ${escapeHtml(id)}" data-task-id="${escapeHtml(id)}" `
    + `onclick="tasksOpenTaskFromActivity(this.dataset.taskId)" onkeydown="if(event.key==='Enter'||event.key===' '){event.preventDefault();tasksOpenTaskFromActivity(this.dataset.taskId)}">${escapeHtml(id)}</span>`
    + '<span id="tasks-activity-live"></span><span class="task-spacer"></span>'
    + `<button type="button" class="task-icon-btn" title="${expanded ? 'Collapse' : 'Full screen'}" onclick="tasksToggleActivityExpand()"><i class="bi ${expanded ? 'bi-fullscreen-exit' : 'bi-arrows-fullscreen'}"></i></button>`
    + '<button type="button" class="task-icon-btn" title="Close" onclick="tasksCloseActivity()"><i class="bi bi-x-lg"></i></button></div>'
    + '<div id="tasks-activity-model" class="task-activity-model"></div>'
    + '<div id="tasks-activity-body" class="task-activity-body"></div></div>';
  taskStore.set({ activitySig: null });
  drawModelRow();
  drawBadge();
  drawBody();
}

async function fetchActivity() {
  const s = taskStore.get();
  const taskId = s.activityTaskId;
  const runId = s.activityRunId;
  if (taskId === null) return;
  const query = runId ? `?runId=${encodeURIComponent(runId)}` : '';
  let answer;
  try {
    answer = await tasksRequest('GET', `${taskPath(taskId)}/activity${query}`);
  } catch {
    // The current run is polled again; a past run is read only once, so
    // its drawer says the read failed.
    const now = taskStore.get();
    if (now.activityTaskId === taskId && now.activityRunId === runId && runId && !loaded) {
      failed = true;
      drawBody();
    }
    return;
  }
  const now = taskStore.get();
  if (now.activityTaskId !== taskId || now.activityRunId !== runId) return;
  const a = answer && typeof answer === 'object' ? answer : {};
  loaded = true;
  failed = false;
  const patch = {
    activityEntries: Array.isArray(a.activity) ? a.activity : [],
    activityRunning: Boolean(a.running),
    activityCost: a.cost_micros,
  };
  if ('model' in a) patch.activityModel = a.model ? String(a.model) : null;
  taskStore.set(patch);
  drawModelRow();
  drawBadge();
  drawBody();
  if (!patch.activityRunning && taskStore.get().activityPoll !== null) stopPoll();
}

export function tasksOpenActivity(event, taskId, runId) {
  if (event && typeof event.stopPropagation === 'function') {
    event.stopPropagation();
    event.preventDefault();
  }
  stopPoll();
  loaded = false;
  failed = false;
  const run = runId === undefined || runId === null || runId === '' ? null : String(runId);
  taskStore.set({
    activityTaskId: String(taskId),
    activityRunId: run,
    activityExpanded: false,
    activityEntries: [],
    activityModel: null,
    activityCost: undefined,
    activitySig: null,
    activityRunning: run === null,
  });
  render();
  fetchActivity();
  if (run === null) {
    const poll = setInterval(() => {
      if (taskStore.get().activityTaskId === null) stopPoll();
      else fetchActivity();
    }, POLL_MS);
    taskStore.set({ activityPoll: poll });
  }
}

export function tasksToggleActivityExpand() {
  if (taskStore.get().activityTaskId === null) return;
  taskStore.set({ activityExpanded: !taskStore.get().activityExpanded });
  render();
}

export function tasksCloseActivity() {
  stopPoll();
  taskStore.set({ activityTaskId: null, activityRunId: null, activityModel: null, activityCost: undefined });
  const el = document.getElementById('tasks-activity-root');
  if (el) el.innerHTML = '';
}

export function tasksOpenTaskFromActivity(taskId) {
  const id = String(taskId ?? '');
  if (!id || editorTaskId() === id) return;
  taskHub.openEditor(id);
}
