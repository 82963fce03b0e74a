// The editor's schedule: the form inside the additional fields, pause and
// resume, the runs of a recurring schedule with "Run now", and the test run.
import { escapeHtml } from '../core/text.js';
import { renderMarkdown } from '../core/sanitize.js';
import { MARKDOWN_HOST_ATTR } from '../core/markup.js';
import { errorMessage, taskPath, tasksRequest, tasksShowError, tasksSuppressEcho } from './api.js';
import { assigneeAllowsSchedule } from './editor-rules.js';
import { renderPicker, setPickerValue, wirePicker } from './picker.js';
import { taskStore } from './store.js';
import { openAdditionalFields, setSection, updateAdditionalSummary } from './chips.js';
import { descText } from './desc-tools.js';
import { DEFAULT_ZONE, RECURRING, REPEAT_KINDS, formFromRecord, readSchedule, runDetail, runStatusLabel, visibility, zoneList } from './schedule-rules.js';

const ON_COMPLETE = [{ value: 'verify', label: 'Verify' }, { value: 'done', label: 'Done' }];
const DAYS = ['Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat'];
const $ = (id) => document.getElementById(id);
const st = () => taskStore.get();
const openId = () => st().modalTask?.id ?? null;
let stored = null;

function localZoneName() {
  try {
    return Intl.DateTimeFormat().resolvedOptions().timeZone || 'your local time';
  } catch {
    return 'your local time';
  }
}

const zoneOptions = (selected) => zoneList(selected).map((z) => `<option value="${escapeHtml(z)}"${z === selected ? ' selected' : ''}>${escapeHtml(z)}</option>`).join('');

export function scheduleMarkup() {
  const wrap = (id, label, inner) => `<div id="${id}" class="task-sched-field"><label class="task-label">${label}</label>${inner}</div>`;
  return '<div class="task-divider"></div>'
    + '<button type="button" id="tasks-sched-toggle" class="task-section-toggle" aria-expanded="false"><i class="bi bi-clock"></i> Schedule '
    + '<span id="tasks-sched-toggle-summary" class="task-muted">Recurring or one-off runs</span><i class="bi bi-chevron-down task-sched-caret"></i></button>'
    + '<div id="tasks-sched-collapse" class="task-collapse" hidden>'
    + '<p id="tasks-sched-gate-note" class="task-hint">Assign this task to an agent or Corvane to enable scheduling.</p>'
    + '<div id="tasks-sched-body"><div class="task-grid-2">'
    + wrap('tasks-sched-kind-wrap', 'Repeat', renderPicker('tasks-sched-kind', 'none', REPEAT_KINDS, 'Repeat', 'Repeat'))
    + wrap('tasks-sched-tz-wrap', 'Timezone', `<select id="tasks-sched-tz" class="task-input">${zoneOptions(DEFAULT_ZONE)}</select>`)
    + wrap('tasks-sched-time-wrap', 'Time', '<input type="time" id="tasks-sched-time" class="task-input" value="09:00">')
    + wrap('tasks-sched-minute-wrap', 'Minute past the hour', '<input type="number" id="tasks-sched-minute" class="task-input" min="0" max="59" value="0">')
    + wrap('tasks-sched-dom-wrap', 'Day of month', '<input type="number" id="tasks-sched-dom" class="task-input" min="1" max="31" value="1">')
    + wrap('tasks-sched-once-wrap', `Run at <span class="task-hint">(${escapeHtml(localZoneName())})</span>`, '<input type="datetime-local" id="tasks-sched-runat" class="task-input">')
    + wrap('tasks-sched-oncomplete-wrap', 'When complete, move to', renderPicker('tasks-sched-oncomplete', 'verify', ON_COMPLETE, 'Verify', 'When complete, move to'))
    + '</div>'
    + wrap('tasks-sched-dow-wrap', 'Days of week', `<div class="task-sched-dows">${DAYS.map((d, i) => `<label><input type="checkbox" class="task-sched-dow-cb" value="${i}"> ${d}</label>`).join('')}</div>`)
    + '<div id="tasks-sched-status-row" class="task-sched-status" hidden><span id="tasks-sched-summary"></span><span class="task-spacer"></span><button type="button" id="tasks-sched-pause" class="task-btn" data-enabled="1">Pause</button></div>'
    + '<div id="tasks-sched-test-wrap" class="task-sched-test"><button type="button" id="tasks-sched-test-btn" class="task-btn"><i class="bi bi-play-fill"></i> Test run</button>'
    + '<button type="button" id="tasks-sched-test-info" class="task-icon-btn" title="What is a test run?" aria-label="What is a test run?"><i class="bi bi-info-circle"></i></button></div>'
    + '<div id="tasks-sched-test-result" class="task-sched-test-result" hidden></div>'
    + '</div></div>';
}

export function runsSectionMarkup() {
  return '<div id="tasks-runs-section" hidden><div class="task-divider"></div>'
    + '<button type="button" id="tasks-runs-toggle" class="task-section-toggle" aria-expanded="false"><i class="bi bi-repeat"></i> Runs <i class="bi bi-chevron-down task-sched-caret"></i></button>'
    + '<div id="tasks-runs-collapse" class="task-collapse" hidden><button type="button" id="tasks-run-now" class="task-btn"><i class="bi bi-play-fill"></i> Run now</button>'
    + '<div id="tasks-runs-list">Loading…</div></div></div>';
}

function applyVisibility() {
  const v = visibility(st().modalScheduleKind, assigneeAllowsSchedule(st().modalAssignee));
  const show = (id, on) => { const el = $(id); if (el) el.style.display = on ? '' : 'none'; };
  show('tasks-sched-tz-wrap', v.tz);
  show('tasks-sched-time-wrap', v.time);
  show('tasks-sched-minute-wrap', v.minute);
  show('tasks-sched-dom-wrap', v.dom);
  show('tasks-sched-dow-wrap', v.dow);
  show('tasks-sched-once-wrap', v.once);
  show('tasks-sched-oncomplete-wrap', v.oncomplete);
  show('tasks-sched-test-wrap', v.test);
}

export function updateScheduleGate() {
  const allows = assigneeAllowsSchedule(st().modalAssignee);
  if ($('tasks-sched-gate-note')) $('tasks-sched-gate-note').style.display = allows ? 'none' : '';
  if ($('tasks-sched-body')) $('tasks-sched-body').style.display = allows ? '' : 'none';
  applyVisibility();
}

function setKind(kind) {
  taskStore.set({ modalScheduleKind: kind });
  setPickerValue('tasks-sched-kind', kind, REPEAT_KINDS);
  applyVisibility();
  updateAdditionalSummary();
}

export function wireSchedule() {
  $('tasks-sched-toggle')?.addEventListener('click', () => setSection('tasks-sched-toggle', 'tasks-sched-collapse'));
  $('tasks-runs-toggle')?.addEventListener('click', () => setSection('tasks-runs-toggle', 'tasks-runs-collapse'));
  wirePicker('tasks-sched-kind', setKind);
  wirePicker('tasks-sched-oncomplete', (v) => {
    taskStore.set({ modalScheduleOnComplete: v });
    setPickerValue('tasks-sched-oncomplete', v, ON_COMPLETE);
  });
  $('tasks-sched-pause')?.addEventListener('click', pauseOrResume);
  $('tasks-run-now')?.addEventListener('click', runNow);
  $('tasks-sched-test-btn')?.addEventListener('click', testRun);
  $('tasks-sched-test-info')?.addEventListener('click', () => window.alert('Test run executes this task right now with Corvane and shows the result, so you can refine the title/description before it runs on schedule. It doesn’t post to the task or change the schedule.'));
  updateScheduleGate();
}

export function readScheduleForm() {
  if (!$('tasks-sched-kind') || !assigneeAllowsSchedule(st().modalAssignee)) return null;
  return readSchedule({
    kind: st().modalScheduleKind,
    tz: $('tasks-sched-tz')?.value,
    time: $('tasks-sched-time')?.value,
    minute: $('tasks-sched-minute')?.value,
    dom: $('tasks-sched-dom')?.value,
    runAt: $('tasks-sched-runat')?.value,
    onComplete: st().modalScheduleOnComplete,
    days: [...document.querySelectorAll('.task-sched-dow-cb:checked')].map((c) => c.value),
  });
}

function fillForm(rec) {
  stored = rec && rec.kind ? rec : null;
  const f = formFromRecord(stored);
  if ($('tasks-sched-tz')) $('tasks-sched-tz').innerHTML = zoneOptions(f.tz);
  if ($('tasks-sched-time')) $('tasks-sched-time').value = f.time;
  if ($('tasks-sched-minute')) $('tasks-sched-minute').value = String(f.minute);
  if ($('tasks-sched-dom')) $('tasks-sched-dom').value = String(f.dom);
  if ($('tasks-sched-runat')) $('tasks-sched-runat').value = f.runAt;
  for (const cb of document.querySelectorAll('.task-sched-dow-cb')) cb.checked = f.days.includes(Number(cb.value));
  taskStore.set({ modalScheduleOnComplete: f.onComplete });
  setPickerValue('tasks-sched-oncomplete', f.onComplete, ON_COMPLETE);
  setKind(f.kind);
  const row = $('tasks-sched-status-row');
  if (stored) {
    openAdditionalFields(true);
    setSection('tasks-sched-toggle', 'tasks-sched-collapse', true);
    const summary = String(stored.summary ?? '');
    if ($('tasks-sched-toggle-summary')) $('tasks-sched-toggle-summary').textContent = summary || 'Scheduled';
    if ($('tasks-sched-summary')) $('tasks-sched-summary').textContent = summary;
    const pause = $('tasks-sched-pause');
    if (pause) {
      const enabled = stored.enabled !== false;
      pause.dataset.enabled = enabled ? '1' : '0';
      pause.textContent = enabled ? 'Pause' : 'Resume';
    }
    if (row) row.hidden = false;
  } else {
    if (row) row.hidden = true;
    if ($('tasks-sched-toggle-summary')) $('tasks-sched-toggle-summary').textContent = 'Recurring or one-off runs';
  }
  const recurring = stored !== null && RECURRING.includes(stored.kind);
  const runs = $('tasks-runs-section');
  if (runs) runs.hidden = !recurring;
  if (recurring) loadRuns(openId());
}

export const resetScheduleForm = () => fillForm(null);

export async function loadSchedule(taskId) {
  let rec = null;
  try {
    rec = (await tasksRequest('GET', `${taskPath(taskId)}/schedule`))?.schedule ?? null;
  } catch { /* shown as no schedule */ }
  if (String(openId()) === String(taskId)) fillForm(rec);
}

async function pauseOrResume() {
  const id = openId();
  const action = $('tasks-sched-pause')?.dataset.enabled === '1' ? 'pause' : 'resume';
  try {
    await tasksRequest('POST', `${taskPath(id)}/schedule/${action}`);
    tasksSuppressEcho();
    await loadSchedule(id);
  } catch (e) {
    tasksShowError(errorMessage(e));
  }
}

async function loadRuns(taskId) {
  const list = $('tasks-runs-list');
  if (!list) return;
  let runs;
  try {
    const json = await tasksRequest('GET', `${taskPath(taskId)}/runs`);
    runs = Array.isArray(json?.runs) ? json.runs : [];
  } catch (e) {
    if (list.isConnected) list.textContent = `Could not load runs: ${errorMessage(e)}`;
    return;
  }
  if (!list.isConnected) return;
  if (!runs.length) {
    list.textContent = 'No runs yet.';
    return;
  }
  list.innerHTML = runs.map((r) => {
    const status = String(r?.status ?? '');
    const detail = runDetail(r);
    const when = r?.created_at ? new Date(r.created_at).toLocaleString() : '';
    return `<div class="task-run-row"><span class="task-run-status task-run-status-${escapeHtml(status.replace(/[^a-z]/gi, ''))}">${escapeHtml(runStatusLabel(status))}</span>`
      + `<span class="task-muted">${escapeHtml(when)} · ${r?.executor === 'builtin' ? 'Corvane' : 'Agent'}</span>`
      + (detail.text ? `<div class="task-run-detail${detail.error ? ' task-run-error' : ''}">${escapeHtml(detail.text)}</div>` : '')
      + '</div>';
  }).join('');
}

async function runNow() {
  const btn = $('tasks-run-now');
  const id = openId();
  if (!btn) return;
  btn.disabled = true;
  btn.innerHTML = '<span class="task-warmup-spinner"></span> Running…';
  try {
    await tasksRequest('POST', `${taskPath(id)}/runs/run-now`, {});
    tasksSuppressEcho();
    await loadRuns(id);
    await loadSchedule(id);
  } catch (e) {
    tasksShowError(errorMessage(e));
  } finally {
    const fresh = $('tasks-run-now');
    if (fresh) {
      fresh.disabled = false;
      fresh.innerHTML = '<i class="bi bi-play-fill"></i> Run now';
    }
  }
}

async function testRun() {
  const title = ($('tasks-edit-title')?.value ?? '').trim();
  if (!title) {
    tasksShowError('Add a title before running a test.');
    return;
  }
  setSection('tasks-sched-toggle', 'tasks-sched-collapse', true);
  const btn = $('tasks-sched-test-btn');
  const out = $('tasks-sched-test-result');
  btn.disabled = true;
  btn.innerHTML = '<span class="task-warmup-spinner"></span> Testing…';
  out.hidden = false;
  out.textContent = 'Running a test… this can take up to ~30s.';
  try {
    const json = await tasksRequest('POST', '/app/tasks/test-run', { title, description: descText() });
    const reply = typeof json?.reply === 'string' && json.reply ? json.reply : '(no output)';
    out.innerHTML = `<div class="task-sched-test-head"><i class="bi bi-stars"></i> Test result</div><div class="task-sched-test-body" ${MARKDOWN_HOST_ATTR}>${renderMarkdown(reply)}</div>`;
  } catch (e) {
    out.innerHTML = `<div class="task-sched-test-head">Test failed</div><div class="task-run-error">${escapeHtml(errorMessage(e))}</div>`;
  } finally {
    btn.disabled = false;
    btn.innerHTML = '<i class="bi bi-play-fill"></i> Test run';
  }
}
